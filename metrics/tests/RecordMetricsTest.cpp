// SPDX-License-Identifier: MIT
// --metrics on the recorder's command line: its value is optional, taken
// out before the rest is parsed, and only a numeric address with a port
// is taken.
#include "recorder/RecordMetrics.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of command lines through TakeMetricsOption, comparing both what it reports and what
// it leaves in the list, then checks how MetricsAddressText writes an address. Each row holds the
// arguments before, the expected flags, address and port, and the arguments left. A Bad row is
// still Wanted: the option was there, but its value was refused.
TEST(RecordMetrics, TakesTheOptionAndItsOptionalValue) {
  const struct {
    const char* Case;
    QStringList Arguments;
    bool Wanted, Bad;
    const char* Address;
    int Port;
    QStringList Left;
  } cases[] = {
      {"off by default", {"z", "--record"}, false, false, "127.0.0.1", 9469, {"z", "--record"}},
      {"loopback when no value",
       {"z", "--record", "--metrics"},
       true,
       false,
       "127.0.0.1",
       9469,
       {"z", "--record"}},
      {"an option follows",
       {"z", "--metrics", "--config", "a.ini"},
       true,
       false,
       "127.0.0.1",
       9469,
       {"z", "--config", "a.ini"}},
      {"a named address",
       {"z", "--metrics", "0.0.0.0:9100", "--wait"},
       true,
       false,
       "0.0.0.0",
       9100,
       {"z", "--wait"}},
      {"joined, IPv6", {"z", "--metrics=[::1]:9469"}, true, false, "::1", 9469, {"z"}},
      {"single dash", {"z", "-metrics", "192.0.2.1:1"}, true, false, "192.0.2.1", 1, {"z"}},
      {"any free port", {"z", "--metrics", "127.0.0.1:0"}, true, false, "127.0.0.1", 0, {"z"}},
      {"no port", {"z", "--metrics", "127.0.0.1"}, true, true, "", 0, {"z"}},
      {"port too large", {"z", "--metrics", "127.0.0.1:65536"}, true, true, "", 0, {"z"}},
      {"a host name", {"z", "--metrics=localhost:9469"}, true, true, "", 0, {"z"}},
      {"IPv6 unbracketed", {"z", "--metrics=::1:9469"}, true, true, "", 0, {"z"}},
      {"empty", {"z", "--metrics="}, true, true, "", 0, {"z"}},
      {"a word", {"z", "--metrics", "eth0"}, true, true, "", 0, {"z"}},
  };
  for (const auto& c : cases) {
    // The call edits the list it is given, so each row works on a copy.
    QStringList arguments = c.Arguments;
    const TRecordMetrics m = TakeMetricsOption(arguments);
    EXPECT_EQ(m.Wanted, c.Wanted) << c.Case;
    EXPECT_EQ(m.Bad, c.Bad) << c.Case;
    // Compared for refused values too: "--metrics eth0" must leave only "z", the bad value going
    // out with its option.
    EXPECT_EQ(arguments, c.Left) << c.Case;
    if (c.Bad) {
      // A refusal must come with a text; the row's empty address and port 0 are not compared.
      EXPECT_FALSE(MetricsRefusal(m).isEmpty()) << c.Case;
      continue;
    }
    EXPECT_EQ(m.Address.Address, c.Address) << c.Case;
    EXPECT_EQ(m.Address.Port, c.Port) << c.Case;
  }
}

TEST(RecordMetrics, WritesAnIpv6AddressInBrackets) {
  EXPECT_EQ(MetricsAddressText({"::1", 9469}, 9469), "[::1]:9469");
  // The port written is the second argument, not the address's own: 0 there still gives 41234.
  EXPECT_EQ(MetricsAddressText({"127.0.0.1", 0}, 41234), "127.0.0.1:41234");
}

}  // namespace
