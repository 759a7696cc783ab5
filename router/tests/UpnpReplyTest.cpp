// SPDX-License-Identifier: MIT
#include "router/UpnpReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::string Envelope(const std::string& body) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
         body + "</s:Body></s:Envelope>\r\n";
}

struct TReplyCase {
  const char* Name;
  std::string Reply;
  std::optional<std::uint64_t> Value;
  const char* FaultHas;  // "" for none
};

class UpnpReplyRow : public testing::TestWithParam<TReplyCase> {};

TEST_P(UpnpReplyRow, ReadsTheCounterOrSaysWhy) {
  const TReplyCase& c = GetParam();
  const TUpnpValue v = ReadUpnpReply(c.Reply, "NewTotalBytesReceived");
  EXPECT_EQ(v.Value, c.Value);
  EXPECT_NE(v.Fault.find(c.FaultHas), std::string::npos) << v.Fault;
  if (c.Value) {
    EXPECT_EQ(v.Fault, "");
  }
}

const std::string kAnswer =
    "<u:GetTotalBytesReceivedResponse "
    "xmlns:u=\"urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1\">";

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
            std::nullopt, "not a counter"},
        TReplyCase{"Negative",
                   Envelope(kAnswer + "<NewTotalBytesReceived>-5</NewTotalBytesReceived>"
                                      "</u:GetTotalBytesReceivedResponse>"),
                   std::nullopt, "not a counter"},
        TReplyCase{"Empty",
                   Envelope(kAnswer + "<NewTotalBytesReceived></NewTotalBytesReceived>"
                                      "</u:GetTotalBytesReceivedResponse>"),
                   std::nullopt, ""},
        TReplyCase{"Fault",
                   Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError"
                            "</faultstring><detail><UPnPError><errorCode>401</errorCode>"
                            "<errorDescription>Invalid Action</errorDescription></UPnPError>"
                            "</detail></s:Fault>"),
                   std::nullopt, "UPnP error 401 Invalid Action"},
        TReplyCase{"NotXml", "HTTP/1.1 500 oops", std::nullopt, "no NewTotalBytesReceived"},
        TReplyCase{"TooLong", std::string(kMaxUpnpReply + 1, ' '), std::nullopt, "too long"}),
    [](const testing::TestParamInfo<TReplyCase>& info) { return info.param.Name; });

TEST(UpnpCounter, DigitsOnlyWithinSixtyFourBits) {
  EXPECT_EQ(ParseUpnpCounter("0"), 0u);
  EXPECT_EQ(ParseUpnpCounter(" 42 "), 42u);
  EXPECT_EQ(ParseUpnpCounter("42x"), std::nullopt);
  EXPECT_EQ(ParseUpnpCounter("+42"), std::nullopt);
  EXPECT_EQ(ParseUpnpCounter("000000000000000000001"), std::nullopt);  // 21 digits
  EXPECT_EQ(ParseUpnpCounter(""), std::nullopt);
}

}  // namespace
