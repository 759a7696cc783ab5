// SPDX-License-Identifier: MIT
#include "router/UpnpReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks how a SOAP reply becomes either a counter or a fault, and how the counter's text is
// parsed by itself. Each table row wraps its body with Envelope, unless the reply is meant to be
// no XML at all, and one parameterized test runs ReadUpnpReply over every row. The last test calls
// ParseUpnpCounter directly for the forms of number the table leaves out.
std::string Envelope(const std::string& body) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
         body + "</s:Body></s:Envelope>\r\n";
}

// Value and FaultHas go together: a row with a Value expects no fault, a row without one must get
// a fault.
struct TReplyCase {
  const char* Name;
  std::string Reply;
  std::optional<std::uint64_t> Value;
  const char* FaultHas;  // in the message, untranslated; "" for none
};

class UpnpReplyRow : public testing::TestWithParam<TReplyCase> {};

TEST_P(UpnpReplyRow, ReadsTheCounterOrSaysWhy) {
  const TReplyCase& c = GetParam();
  const TUpnpValue v = ReadUpnpReply(c.Reply, "NewTotalBytesReceived");
  EXPECT_EQ(v.Value, c.Value);
  const std::string fault = v.Fault ? v.Fault->what() : "";
  // An empty FaultHas is found in any text, so the Empty row accepts whatever message comes; the
  // next check still demands that there is a fault.
  EXPECT_NE(fault.find(c.FaultHas), std::string::npos) << fault;
  EXPECT_EQ(v.Fault.has_value(), !c.Value.has_value());
  if (c.Value) {
    EXPECT_EQ(fault, "");
  }
}

// Only the opening tag: each row adds the value and the closing tag itself.
const std::string kAnswer =
    "<u:GetTotalBytesReceivedResponse "
    "xmlns:u=\"urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1\">";

// The numbers sit on the edges: 18446744073709551615 is the largest 64-bit value, and one more
// must give a fault, not wrap to 0. TooLong is one byte past kMaxUpnpReply and expects the length
// message, not the one about the missing element. The names become part of the test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, UpnpReplyRow,
    testing::Values(
        TReplyCase{"Counter",
                   Envelope(kAnswer + "<NewTotalBytesReceived>4294967295</NewTotalBytesReceived>"
                                      "</u:GetTotalBytesReceivedResponse>"),
                   4294967295u, ""},
        TReplyCase{
            "SixtyFourBits",
            Envelope(kAnswer + "<NewTotalBytesReceived>18446744073709551615</NewTotalBytesReceived>"
                               "</u:GetTotalBytesReceivedResponse>"),
            UINT64_MAX, ""},
        TReplyCase{
            "PastSixtyFourBits",
            Envelope(kAnswer + "<NewTotalBytesReceived>18446744073709551616</NewTotalBytesReceived>"
                               "</u:GetTotalBytesReceivedResponse>"),
            std::nullopt, "はカウンターではありません"},
        TReplyCase{"Negative",
                   Envelope(kAnswer + "<NewTotalBytesReceived>-5</NewTotalBytesReceived>"
                                      "</u:GetTotalBytesReceivedResponse>"),
                   std::nullopt, "はカウンターではありません"},
        TReplyCase{"Empty",
                   Envelope(kAnswer + "<NewTotalBytesReceived></NewTotalBytesReceived>"
                                      "</u:GetTotalBytesReceivedResponse>"),
                   std::nullopt, ""},
        TReplyCase{"Fault",
                   Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError"
                            "</faultstring><detail><UPnPError><errorCode>401</errorCode>"
                            "<errorDescription>Invalid Action</errorDescription></UPnPError>"
                            "</detail></s:Fault>"),
                   std::nullopt, "UPnP のエラー 401 を返しました: Invalid Action"},
        TReplyCase{"NotXml", "HTTP/1.1 500 oops", std::nullopt,
                   "応答に NewTotalBytesReceived がありません"},
        TReplyCase{"TooLong", std::string(kMaxUpnpReply + 1, ' '), std::nullopt,
                   "応答が長すぎます"}),
    [](const testing::TestParamInfo<TReplyCase>& info) { return info.param.Name; });

TEST(UpnpCounter, DigitsOnlyWithinSixtyFourBits) {
  EXPECT_EQ(ParseUpnpCounter("0"), 0u);
  // Spaces around the number are dropped, but a sign or a trailing letter makes the whole text
  // invalid.
  EXPECT_EQ(ParseUpnpCounter(" 42 "), 42u);
  EXPECT_EQ(ParseUpnpCounter("42x"), std::nullopt);
  EXPECT_EQ(ParseUpnpCounter("+42"), std::nullopt);
  // The value is only 1, yet it is refused: the length counts too, and the largest 64-bit number
  // has 20 digits.
  EXPECT_EQ(ParseUpnpCounter("000000000000000000001"), std::nullopt);  // 21 digits
  // No digits is no counter, which is different from a counter of 0.
  EXPECT_EQ(ParseUpnpCounter(""), std::nullopt);
}

}  // namespace
