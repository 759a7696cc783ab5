// SPDX-License-Identifier: MIT
#include "core/OptionRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace OptionRules;

namespace {

// One position is 100 ms. The division truncates, so 250 gives 2, and the result is held within 1
// to 100: 0 and -500 give 1, 20000 gives 100. The label is made from the position's interval, not
// the original one, which is why 250 reads as 0.2.
TEST(OptionRules, IntervalPositionsAndLabels) {
  struct Case {
    int32_t interval;
    int position;
    const char* label;
  };
  const Case cases[] = {
      {1000, 10, "1 秒"}, {250, 2, "0.2 秒"},  {150, 1, "0.1 秒"},   {20000, 100, "10 秒"},
      {0, 1, "0.1 秒"},   {-500, 1, "0.1 秒"}, {1500, 15, "1.5 秒"}, {10000, 100, "10 秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    EXPECT_EQ(IntervalToPosition(c.interval), c.position);
    EXPECT_EQ(IntervalLabel(PositionToInterval(c.position)), c.label);
  }
  EXPECT_EQ(PositionToInterval(2), 200);
  EXPECT_EQ(IntervalLabel(1500, ","), "1,5 秒");
  // The label itself does not round to tenths; only the trip through a position does.
  EXPECT_EQ(IntervalLabel(1250), "1.25 秒");
}

// The scale below the track bar reads 0 % to 100 %: the figure above it too.
TEST(OptionRules, AlphaIsShownInPercent) {
  // The percentage is the value times 100 over 255, rounded to the nearest: 200 gives 78.4 and so
  // 78.
  EXPECT_EQ(AlphaPercent(0), 0);
  EXPECT_EQ(AlphaPercent(200), 78);
  EXPECT_EQ(AlphaPercent(128), 50);
  EXPECT_EQ(AlphaPercent(254), 100);  // 99.6 rounds up
  EXPECT_EQ(AlphaPercent(255), 100);
}

// The allowed range is -1 to 1, and -1 has to pass through unchanged.
TEST(OptionRules, GraphTypeClampsToTheRadioGroup) {
  EXPECT_EQ(ClampGraphType(5), 1);
  EXPECT_EQ(ClampGraphType(-3), -1);
  EXPECT_EQ(ClampGraphType(0), 0);
  EXPECT_EQ(ClampGraphType(INT32_MIN), -1);
}

// Bytes times 8 over 1000, truncated and held within 1 and 100,000,000: 249 bytes are 1992 bits
// and give 1, 250 give 2. Multiplying INT64_MAX by 8 would overflow, so huge inputs must be
// bounded without forming that product.
TEST(OptionRules, FullScaleValuesInKbps) {
  struct Case {
    int64_t bytes;
    int32_t kbps;
  };
  const Case cases[] = {
      {12'500'000, 100'000},
      {1'000'060, 8000},
      {200, 1},
      {249, 1},
      {250, 2},
      {0, 1},
      {-1000, 1},
      {INT32_MAX, 17'179'869},
      {1'250'000'000, 10'000'000},    // 10 Gbit/s
      {12'500'000'000, 100'000'000},  // 100 Gbit/s, the largest
      {12'500'000'125, 100'000'000},
      {INT64_MAX, 100'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(BytesToKbps(c.bytes), c.kbps);
  }
}

TEST(OptionRules, KbpsToBytesNeverWraps) {
  EXPECT_EQ(KbpsToBytes(1), 125);
  EXPECT_EQ(KbpsToBytes(8000), 1'000'000);
  EXPECT_EQ(KbpsToBytes(10'000'000), 1'250'000'000);
  EXPECT_EQ(KbpsToBytes(20'000'000), 2'500'000'000);  // past 32 bits, whole
  EXPECT_EQ(KbpsToBytes(100'000'000), 12'500'000'000);
  // Out of the spin edit's range: the nearest bound, never a wrapped product.
  EXPECT_EQ(KbpsToBytes(100'000'001), 12'500'000'000);
  // The product with 125 would not fit 64 bits, so the bound has to apply before the
  // multiplication.
  EXPECT_EQ(KbpsToBytes(INT64_MAX), 12'500'000'000);
  EXPECT_EQ(KbpsToBytes(0), 125);
  EXPECT_EQ(KbpsToBytes(-5), 125);
}

// A full scale in the unit that fits, and back to the same bytes.
TEST(OptionRules, FullScalesInTheUnitThatFits) {
  struct TScaleCase {
    std::int64_t Bytes;
    bool Bits;
    const char* Unit;
    double Shown;
  };
  // Rows sit on both sides of the switch to giga: 124,999,875 bytes are 999.999 Mbps, and
  // 125,000,000 are 1 Gbps. Mega is the smallest unit, so 125 bytes show as 0.001 Mbps. Each value
  // must also convert back to exactly the same bytes.
  for (const TScaleCase c :
       {TScaleCase{12'500'000, true, "Mbps", 100}, TScaleCase{124'999'875, true, "Mbps", 999.999},
        TScaleCase{125'000'000, true, "Gbps", 1}, TScaleCase{1'250'000'000, true, "Gbps", 10},
        TScaleCase{12'500'000'000, true, "Gbps", 100}, TScaleCase{1'250'000, false, "MB/s", 1.25},
        TScaleCase{999'999'000, false, "MB/s", 999.999},
        TScaleCase{3'125'000'000, false, "GB/s", 3.125}, TScaleCase{125, true, "Mbps", 0.001}}) {
    const TScaleUnit unit = FittingScaleUnit(c.Bytes, c.Bits);
    EXPECT_EQ(ScaleUnitText(unit), c.Unit) << c.Bytes;
    EXPECT_DOUBLE_EQ(BytesToScale(c.Bytes, unit), c.Shown) << c.Bytes;
    EXPECT_EQ(ScaleToBytes(c.Shown, unit), c.Bytes) << c.Bytes;
  }
  // Within 1 Kbps and 100 Gbit/s, whatever is typed.
  EXPECT_EQ(ScaleToBytes(0, {true, false}), 125);
  // The braces hold bits first, then giga.
  EXPECT_EQ(ScaleToBytes(-3, {true, true}), 125);
  EXPECT_EQ(ScaleToBytes(1e300, {false, true}), 12'500'000'000);
  // Comparisons with NaN are false, so it needs an outcome of its own: the lower bound.
  EXPECT_EQ(ScaleToBytes(std::nan(""), {true, false}), 125);
  EXPECT_DOUBLE_EQ(ScaleMaximum({true, false}), 100'000);
  EXPECT_DOUBLE_EQ(ScaleMaximum({false, true}), 12.5);
}

TEST(OptionRules, AdapterDetails) {
  // The unit that fits, in bits or in bytes as the meter shows them.
  struct TSpeedCase {
    std::int64_t Bps;
    const char* Bits;
    const char* Bytes;
  };
  // Speeds come in bits per second. Digits past the second decimal are cut, not rounded: 999 bits
  // are 0.999 Kbps, shown as 0.99, and 124.875 bytes, shown as 0.12 KB/s. Trailing zeros are
  // dropped.
  for (const TSpeedCase c : {TSpeedCase{10'000'000'000, "10 Gbps", "1.25 GB/s"},
                             TSpeedCase{1'000'000'000, "1 Gbps", "125 MB/s"},
                             TSpeedCase{2'500'000'000, "2.5 Gbps", "312.5 MB/s"},
                             TSpeedCase{100'000'000, "100 Mbps", "12.5 MB/s"},
                             TSpeedCase{10'000'000, "10 Mbps", "1.25 MB/s"},
                             TSpeedCase{100'000'000'000, "100 Gbps", "12.5 GB/s"},
                             TSpeedCase{999, "0.99 Kbps", "0.12 KB/s"}}) {
    EXPECT_EQ(SpeedLabel(c.Bps, true), c.Bits) << c.Bps;
    EXPECT_EQ(SpeedLabel(c.Bps, false), c.Bytes) << c.Bps;
  }
  EXPECT_EQ(SpeedLabel(2'500'000'000, true, ","), "2,5 Gbps");
  EXPECT_EQ(SpeedLabel(0), "");  // unknown: the dialog says so in words
  // Wi-Fi rates stay in Mbps at any size, so 11,529,400,000 does not switch to Gbps.
  EXPECT_EQ(WifiRateLabel(866'700'000), "866.7 Mbps");
  EXPECT_EQ(WifiRateLabel(54'000'000), "54 Mbps");
  EXPECT_EQ(WifiRateLabel(5'500'000, ","), "5,5 Mbps");
  EXPECT_EQ(WifiRateLabel(11'529'400'000), "11529.4 Mbps");  // past 32 bits
  EXPECT_EQ(WifiRateLabel(0), "");
  EXPECT_EQ(SpeedToKbps(100'000'000), 100'000);
  // Less than 1 Kbps is raised to 1, and 400 Gbit/s below is lowered to the 100 Gbit/s limit, the
  // same range as for full scales.
  EXPECT_EQ(SpeedToKbps(999), 1);
  EXPECT_EQ(SpeedToKbps(100'000'000'000), 100'000'000);
  EXPECT_EQ(SpeedToKbps(400'000'000'000), 100'000'000);
  EXPECT_EQ(MtuLabel(1500), "1500");
  const uint8_t mac[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  EXPECT_EQ(MacLabel(mac), "0A:1B:2C:3D:4E:5F");
  // A null address is accepted and reads as all zeros.
  EXPECT_EQ(MacLabel(nullptr), "00:00:00:00:00:00");
}

// The index runs opposite to the flag: 0 means bits, 1 means bytes.
TEST(OptionRules, DisplayUnit) {
  EXPECT_TRUE(UnitBpsFromIndex(0));
  EXPECT_FALSE(UnitBpsFromIndex(1));
  EXPECT_TRUE(UnitBpsFromIndex(-1));  // no selection counts as bps
  EXPECT_EQ(UnitIndex(true), 0);
  EXPECT_EQ(UnitIndex(false), 1);
}

}  // namespace
