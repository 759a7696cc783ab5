// SPDX-License-Identifier: MIT
#include "metrics/MetricsText.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/NameText.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (0: none).
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  // Only the length is handed back; the point goes unused. The view spares a copy of the rest of
  // the text at each character, and at must not lie past its end.
  std::uint32_t point = 0;
  return Utf8Sequence(std::string_view(text).substr(at), point);
}

// Value holds a name's raw bytes until Write escapes them. Escaping them earlier too would double
// the backslashes.
struct TLabel {
  const char* Name;
  std::string Value;
};

// Value is finished text from Int or Ratio, so Write copies it as it stands.
struct TSample {
  std::vector<TLabel> Labels;
  std::string Value;
};

// One metric family: its name (a counter's without _total), and its samples.
struct TFamily {
  const char* Name;
  const char* Type;  // "gauge" or "counter"
  // OpenMetrics wants a family's name to end in its unit, so the two change together.
  const char* Unit;
  const char* Help;
  std::vector<TSample> Samples;
};

std::string Int(std::int64_t value) {
  return std::to_string(value);
}

// A percentage as a ratio of 1, exactly: 80 -> "0.8", 100 -> "1", 125 -> "1.25".
std::string Ratio(int percent) {
  // Whole-number arithmetic keeps rounding out. The fraction needs both digits: 105 gives "1" and
  // ".05", so "1.05" and not "1.5". A negative percent would put its sign after the point, so
  // percent must be 0 or more.
  std::string text = std::to_string(percent / 100);
  if (const int hundredths = percent % 100; hundredths != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%02d", hundredths);
    text += fraction;
    // At most one zero can end the fraction, as 00 was left out above: 80 gives "0.80", then
    // "0.8".
    if (text.back() == '0') text.pop_back();
  }
  return text;
}

void Write(std::string& out, const TFamily& f, TMetricsFormat format) {
  // A family without samples leaves no metadata either, so an empty report gives no lines here.
  if (f.Samples.empty()) return;
  // Type is a char pointer: a bare == would compare addresses, not text.
  const bool counter = std::string(f.Type) == "counter";
  const std::string sample = std::string(f.Name) + (counter ? "_total" : "");
  // OpenMetrics describes a counter by its bare name, the classic format by its samples' name: "#
  // TYPE zindrel_app_bytes counter" here, "# TYPE zindrel_app_bytes_total counter" below.
  if (format == TMetricsFormat::OpenMetrics) {
    out += std::string("# TYPE ") + f.Name + " " + f.Type + "\n";
    out += std::string("# UNIT ") + f.Name + " " + f.Unit + "\n";
    out += std::string("# HELP ") + f.Name + " " + f.Help + "\n";
  } else {
    out += "# HELP " + sample + " " + f.Help + "\n";
    out += "# TYPE " + sample + " " + f.Type + "\n";
  }
  for (const TSample& s : f.Samples) {
    out += sample;
    out += '{';
    for (std::size_t i = 0; i < s.Labels.size(); ++i) {
      if (i > 0) out += ',';
      out += s.Labels[i].Name;
      out += "=\"" + MetricsLabelValue(s.Labels[i].Value) + "\"";
    }
    out += "} " + s.Value + "\n";
  }
}

}  // namespace

std::string MetricsLabelValue(const std::string& bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const char c = bytes[at];
    const auto u = static_cast<unsigned char>(c);
    // 0 for a cut or malformed sequence. Its bytes are then escaped one per turn, so a lone e6 97
    // becomes two escapes.
    const std::size_t length = Utf8Length(bytes, at);
    // C1 controls (U+0080 to U+009F) are no text to show either.
    const bool c1 = length == 2 && u == 0xc2 && static_cast<unsigned char>(bytes[at + 1]) < 0xa0;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      // Tested before the control range below, which would otherwise turn the line break into
      // \x0a.
      out += "\\n";
    } else if (length == 0 || u < 0x20 || u == 0x7f || c == '\\' || c1) {
      // The text \xNN, its backslash escaped. A name's own backslash too, so
      // that two names never give one label (which would fail the scrape).
      for (const std::size_t end = at + (c1 ? 2 : 1); at < end; ++at) {
        char escape[8];
        // The unsigned cast keeps 0xff at two digits; a negative char would print as ffffffff. Two
        // backslashes, the x and two digits take 6 bytes with the ending null.
        std::snprintf(escape, sizeof escape, "\\\\x%02x", static_cast<unsigned char>(bytes[at]));
        out += escape;
      }
      // The loop above has already moved past the escaped bytes; adding length as well would skip
      // text.
      continue;
    } else {
      out.append(bytes, at, length);
    }
    at += length;
  }
  return out;
}

std::string MetricsText(const TTotalsReport& report, TMetricsFormat format) {
  TFamily period{"zindrel_period_bytes",
                 "gauge",
                 "bytes",
                 "Bytes moved in the period so far, by local time: today or this month.",
                 {}};
  TFamily ever{"zindrel_history_bytes",
               "counter",
               "bytes",
               "Every byte the traffic history holds of the interface.",
               {}};
  TFamily limit{"zindrel_allowance_limit_bytes",
                "gauge",
                "bytes",
                "The allowance's limit per period, received and sent together.",
                {}};
  TFamily used{"zindrel_allowance_used_bytes",
               "gauge",
               "bytes",
               "The bytes used of the allowance in its present period.",
               {}};
  TFamily projected{"zindrel_allowance_projected_bytes",
                    "gauge",
                    "bytes",
                    "The bytes the allowance's period ends with at the pace so far.",
                    {}};
  TFamily reached{"zindrel_allowance_threshold_reached_ratio",
                  "gauge",
                  "ratio",
                  "The highest threshold of the allowance reached, of its limit (0: none).",
                  {}};
  TFamily apps{"zindrel_app_bytes",
               "counter",
               "bytes",
               "Bytes of each application today on the interface; app \":other\" holds the rest.",
               {}};
  // Two samples, received and sent, with the direction label at index at.
  const auto directions = [](std::vector<TSample>& samples, std::vector<TLabel> labels,
                             std::size_t at, const TTrafficTotals& bytes) {
    // labels is the call's own copy, and the iterator stays good because nothing is inserted into
    // it afterwards.
    const auto where = labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(at),
                                     TLabel{"direction", "received"});
    // The sample takes a copy of the labels, so changing the direction to "sent" below leaves this
    // one "received".
    samples.push_back({labels, Int(bytes.Received)});
    where->Value = "sent";
    samples.push_back({labels, Int(bytes.Sent)});
  };
  // One pass fills all the families, and they are written only afterwards: both formats want a
  // family's samples together under its metadata, not mixed interface by interface.
  for (const TTotalsEntry& e : report.Entries) {
    directions(period.Samples, {{"interface", e.Name}, {"period", "today"}}, 1, e.Today.Bytes);
    directions(period.Samples, {{"interface", e.Name}, {"period", "this_month"}}, 1,
               e.ThisMonth.Bytes);
    directions(ever.Samples, {{"interface", e.Name}}, 1, e.Ever);
    if (e.Allowance) {
      const std::vector<TLabel> of = {{"interface", e.Name}};
      limit.Samples.push_back({of, Int(e.Allowance->Use.Limit)});
      used.Samples.push_back({of, Int(e.Allowance->Use.Used)});
      projected.Samples.push_back({of, Int(e.Allowance->Use.Projected)});
      // Reached is a percentage, so 80 is written as 0.8, and 0 as "0" when no threshold is
      // reached.
      reached.Samples.push_back({of, Ratio(e.Allowance->Reached)});
    }
    for (const TAppTotal& a : e.AppsToday)
      directions(apps.Samples, {{"interface", e.Name}, {"app", a.App.empty() ? ":other" : a.App}},
                 2, a.Bytes);
  }
  std::string out;
  // Pointers, since a list of the families themselves would copy every sample.
  for (const TFamily* f : {&period, &ever, &limit, &used, &projected, &reached, &apps})
    Write(out, *f, format);
  // Written even when there are no samples: without this line an OpenMetrics reader takes the text
  // as cut short.
  if (format == TMetricsFormat::OpenMetrics) out += "# EOF\n";
  return out;
}
