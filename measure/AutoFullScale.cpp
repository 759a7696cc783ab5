#include "measure/AutoFullScale.h"

std::int64_t AutoFullScaleFor(std::int64_t rate) {
  std::int64_t decade = kMinAutoFullScale;
  for (;;) {
    for (const std::int64_t step : {1, 2, 5}) {
      if (decade > INT64_MAX / step) return decade;  // beyond 64 bits: stay on the last
      if (decade * step >= rate) return decade * step;
    }
    if (decade > INT64_MAX / 10) return decade * 5;
    decade *= 10;
  }
}

void TAutoFullScale::SetWindow(std::int32_t window) {
  FWindow = window < 1 ? 1 : window;
  FRing.assign(static_cast<std::size_t>(FWindow), TEntry{0, 0});
  FFront = 0;
  FCount = 0;
  FSamples = 0;
}

std::int64_t TAutoFullScale::Push(std::int64_t rate) {
  if (rate < 0) rate = 0;
  const std::size_t size = FRing.size();
  const std::int64_t sample = FSamples++;
  // The oldest leaves once the window has moved past it.
  if (FCount > 0 && FRing[FFront].Sample <= sample - FWindow) {
    FFront = (FFront + 1) % size;
    --FCount;
  }
  // Smaller rates before this one can never be the highest again.
  while (FCount > 0 && FRing[(FFront + FCount - 1) % size].Rate <= rate) --FCount;
  FRing[(FFront + FCount) % size] = TEntry{rate, sample};
  ++FCount;
  return Scale();
}

std::int64_t TAutoFullScale::Highest() const {
  return FCount > 0 ? FRing[FFront].Rate : 0;
}
