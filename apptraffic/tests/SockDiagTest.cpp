// SPDX-License-Identifier: MIT
// The TCP socket dump: hand-made answers played back over a socket pair
// (truncated, foreign, refused, interrupted ones), then the kernel's own.
#include "apptraffic/SockDiag.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apptraffic/DiagFilter.h"
#include "ifmeter/linux/NetlinkSocket.h"
#include "ifmeter/tests/NetlinkFixtures.h"

namespace {

using namespace netlink_fixtures;

// One socket as the fake kernel reports it. The cases fill it with designated initializers, which
// C++ accepts only in declaration order, so a new field goes where the existing lists still
// compile. The defaults describe an established IPv4 socket with a full tcp_info and zero
// counters.
struct TSpec {
  std::uint32_t Inode = 0;
  std::uint64_t Received = 0, Sent = 0, Acked = 0, Retransmitted = 0;
  std::uint8_t State = 1;
  std::size_t InfoSize = sizeof(tcp_info);  // 0: no INET_DIAG_INFO
  bool Mapped = false;                      // an IPv4-mapped IPv6 socket
};

// Builds what follows the netlink header: an inet_diag_msg, then an INET_DIAG_INFO attribute
// unless InfoSize is 0. Uid and cookie are derived from the inode so that a parser test can
// predict them: inode 1 gives uid 1001 and cookie halves 7 and 1.
TBytes SocketPayload(const TSpec& spec) {
  inet_diag_msg diag{};
  diag.idiag_family = spec.Mapped ? AF_INET6 : AF_INET;
  diag.idiag_state = spec.State;
  diag.idiag_uid = 1000 + spec.Inode;
  diag.idiag_inode = spec.Inode;
  // The two halves differ, so a parser that swapped them would be noticed. The first is the low 32
  // bits of the expected 64-bit cookie, the second the high ones.
  diag.id.idiag_cookie[0] = spec.Inode * 7;
  diag.id.idiag_cookie[1] = 1;
  const std::uint8_t local[4] = {192, 0, 2, 1};
  if (spec.Mapped) {
    std::uint8_t* src = reinterpret_cast<std::uint8_t*>(diag.id.idiag_src);
    src[10] = src[11] = 0xff;
    std::copy(local, local + 4, src + 12);
  } else {
    std::copy(local, local + 4, reinterpret_cast<std::uint8_t*>(diag.id.idiag_src));
  }
  TBytes payload = Bytes(diag);
  if (spec.InfoSize > 0) {
    tcp_info info{};
    info.tcpi_bytes_received = spec.Received;
    info.tcpi_bytes_acked = spec.Acked;
    info.tcpi_bytes_sent = spec.Sent;
    info.tcpi_bytes_retrans = spec.Retransmitted;
    TBytes all = Bytes(info);
    // Cuts the structure's tail off, as a kernel with a shorter tcp_info would send it. The cut
    // comes before Attribute() wraps the bytes, so the message stays well formed and just carries
    // less.
    all.resize(spec.InfoSize);
    payload = Join({payload, Attribute(INET_DIAG_INFO, all)});
  }
  return payload;
}

// A whole netlink message for one socket. The sequence has to be that of the request it answers: 1
// for the first try on a new socket, 2 for the second. Flags default to a part of a dump; a case
// adds NLM_F_DUMP_INTR to mark the dump as interrupted.
TBytes Socket(std::uint32_t sequence, const TSpec& spec, std::uint16_t flags = NLM_F_MULTI) {
  return Message(SOCK_DIAG_BY_FAMILY, flags, sequence, SocketPayload(spec));
}

// One scripted conversation and its outcome. An element of Datagrams is received in one piece, so
// joining messages in one element or splitting them over two decides what arrives together.
struct TCase {
  const char* Why;
  std::vector<TBytes> Datagrams;  // what the kernel sends, in order
  bool Ok;
  std::vector<std::uint32_t> Inodes;  // what the dump holds
};

// Stands in for the kernel's end of a netlink socket. Answers are queued before the code under
// test runs, so one thread is enough, and the requests wait in the other direction until
// Requests() reads them.
class TFakeKernel {
 public:
  TFakeKernel() {
    int pair[2];
    // SOCK_SEQPACKET keeps the boundaries between messages and cuts one that is longer than the
    // reader's buffer, as a netlink socket does. A stream socket would run the datagrams together.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    FOurs = pair[0];
    FKernel = pair[1];
  }
  // Closes the kernel's end only. The other descriptor belongs to whoever called TakeOurs(), so
  // that is to be called once for an object.
  ~TFakeKernel() { close(FKernel); }
  int TakeOurs() { return FOurs; }
  void Send(const TBytes& datagram) {
    ASSERT_EQ(send(FKernel, datagram.data(), datagram.size(), 0),
              static_cast<ssize_t>(datagram.size()));
  }
  // The requests received so far.
  std::vector<TBytes> Requests() {
    std::vector<TBytes> requests;
    TBytes buffer(4096);
    ssize_t n;
    // MSG_DONTWAIT ends the loop when the queue is empty, where a blocking recv would hang the
    // test. What is read is taken off the queue, so a second call returns only newer requests.
    while ((n = recv(FKernel, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0)
      requests.emplace_back(buffer.begin(), buffer.begin() + n);
    return requests;
  }

 private:
  int FOurs = -1, FKernel = -1;
};

// Plays scripted answers to DumpTcpSockets and checks both its result and the exact list of
// inodes, order included. Where a try is spoiled, the answers to the next one carry sequence 2,
// and nothing read under sequence 1 may remain in the list.
TEST(SockDiag, DumpsAreTakenWholeOrAskedForAgain) {
  // A complete message, put in front of the cut one. That case expects only inode 6, so a socket
  // that was read well in a spoiled try must go with it.
  const TBytes short4 = Socket(1, {.Inode = 4}, NLM_F_MULTI);
  TBytes cut = Socket(1, {.Inode = 5});
  cut.resize(cut.size() / 2);  // a header promising more than arrived
  // More than the 64 KiB receive buffer holds: the socket cuts it.
  TBytes big;
  // A message takes 16 bytes of netlink header, 72 of inet_diag_msg, 4 of attribute header and at
  // least 216 of tcp_info, which reaches to the end of tcpi_bytes_retrans. 250 of them are 77,000
  // bytes or more, over the 65,536 of the buffer. Their inodes, 101 to 350, must not turn up in
  // the result.
  for (std::uint32_t i = 1; i <= 250; ++i) big = Join({big, Socket(1, {.Inode = 100 + i})});
  const TCase cases[] = {
      {"two sockets, then the end",
       {Join({Socket(1, {.Inode = 1}), Socket(1, {.Inode = 2})}), Done(1)},
       true,
       {1, 2}},
      {"another request's answer is passed over",
       {Join({Socket(9, {.Inode = 8}), Socket(1, {.Inode = 1})}), Done(1)},
       true,
       {1}},
      {"an interrupted dump is asked again; the first try's sockets are dropped",
       {Join({Socket(1, {.Inode = 1}, NLM_F_MULTI | NLM_F_DUMP_INTR), Done(1)}),
        Join({Socket(2, {.Inode = 1}), Socket(2, {.Inode = 2}), Done(2)})},
       true,
       {1, 2}},
      {"a message cut short is asked again",
       {Join({short4, cut}), Done(1), Socket(2, {.Inode = 6}), Done(2)},
       true,
       {6}},
      {"a datagram longer than the buffer is asked again",
       {big, Done(1), Socket(2, {.Inode = 9}), Done(2)},
       true,
       {9}},
      {"a DONE carrying an error is asked again",
       {Done(1, -EBUSY), Socket(2, {.Inode = 3}), Done(2)},
       true,
       {3}},
      {"the kernel refusing every time gives nothing",
       {Message(NLMSG_ERROR, 0, 1, Bytes(-EINVAL)), Message(NLMSG_ERROR, 0, 2, Bytes(-EINVAL)),
        Message(NLMSG_ERROR, 0, 3, Bytes(-EINVAL)), Message(NLMSG_ERROR, 0, 4, Bytes(-EINVAL))},
       false,
       {}},
      {"a kernel without the family has none of its sockets",
       {Message(NLMSG_ERROR, 0, 1, Bytes(-ENOENT)), Message(NLMSG_ERROR, 0, 2, Bytes(-ENOENT)),
        Message(NLMSG_ERROR, 0, 3, Bytes(-ENOENT)), Message(NLMSG_ERROR, 0, 4, Bytes(-ENOENT))},
       true,
       {}},
      {"a socket its program closed (no file, inode 0) is kept for its bytes",
       {Join({Socket(1, {.Inode = 0}), Socket(1, {.Inode = 7})}), Done(1)},
       true,
       {0, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    // A new pair for each case, so that sequence numbers start at 1 again and no unread answer is
    // left over from the case before.
    TFakeKernel kernel;
    for (const TBytes& d : c.Datagrams) kernel.Send(d);
    auto netlink = ifmeter::TNetlinkSocket::Adopt(kernel.TakeOurs());
    std::vector<TTcpSocket> sockets;
    // The result tells a refusal from an empty dump: four -EINVAL answers give false, four -ENOENT
    // answers give true, and the list is empty in both.
    EXPECT_EQ(DumpTcpSockets(netlink, AF_INET, sockets), c.Ok);
    std::vector<std::uint32_t> inodes;
    for (const TTcpSocket& s : sockets) inodes.push_back(s.Inode);
    EXPECT_EQ(inodes, c.Inodes);
  }
}

// Here the request is what is tested; the one DONE queued lets the dump end at once, with no
// sockets. The state mask leaves out SYN_SENT (2), SYN_RECV (3), TIME_WAIT (6) and LISTEN (10),
// and the tests against the real kernel rely on that for their listening socket.
TEST(SockDiag, AsksForTcpWithItsInfoInTheStatesThatCarryBytes) {
  TFakeKernel kernel;
  kernel.Send(Done(1));
  auto netlink = ifmeter::TNetlinkSocket::Adopt(kernel.TakeOurs());
  std::vector<TTcpSocket> sockets;
  ASSERT_TRUE(DumpTcpSockets(netlink, AF_INET6, sockets));
  const std::vector<TBytes> requests = kernel.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The exact length shows that nothing follows the fixed request: without a filter argument, no
  // filter attribute is added.
  ASSERT_EQ(requests[0].size(), NLMSG_LENGTH(sizeof(inet_diag_req_v2)));
  nlmsghdr header;
  inet_diag_req_v2 request;
  // Copied out rather than cast, since the byte vector holds no object of these types to point at.
  std::memcpy(&header, requests[0].data(), sizeof header);
  std::memcpy(&request, requests[0].data() + NLMSG_HDRLEN, sizeof request);
  EXPECT_EQ(header.nlmsg_type, SOCK_DIAG_BY_FAMILY);
  EXPECT_EQ(header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
  EXPECT_EQ(request.sdiag_family, AF_INET6);
  EXPECT_EQ(request.sdiag_protocol, IPPROTO_TCP);
  // Extension N is asked for by bit N - 1. INET_DIAG_INFO is 2, so the mask is 1 << 1, which is 2.
  EXPECT_EQ(request.idiag_ext, 1u << (INET_DIAG_INFO - 1));
  // Established, FIN_WAIT1/2, CLOSE, CLOSE_WAIT, LAST_ACK, CLOSING.
  EXPECT_EQ(request.idiag_states,
            (1u << 1) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 11));
}

// Runs hand-made messages through FindReply and ParseTcpMessage alone, with no socket, to check
// how the payload is worked out from tcp_info's counters, its length and the TCP state.
TEST(SockDiag, ReadsThePayloadWhereTheKernelsTcpInfoHoldsIt) {
  // The shortest tcp_info that will do. tcpi_bytes_acked lies right before tcpi_bytes_received, so
  // a length that reaches the end of the second covers both: 136 bytes are enough, and 135 give no
  // counters at all.
  const std::size_t needed = offsetof(tcp_info, tcpi_bytes_received) + 8;
  // Cutting here, at byte 200, keeps the acknowledged and received counts but loses the sent and
  // retransmitted ones.
  const std::size_t withoutSent = offsetof(tcp_info, tcpi_bytes_sent);
  enum : std::uint8_t { kEstablished = 1, kFinWait2 = 5, kCloseWait = 8, kLastAck = 9 };
  // Sent is sent less retransmitted where the structure has them: 9 - 2 = 7, with the acknowledged
  // 8 ignored. Otherwise it is the acknowledged count, less one for our FIN in FIN_WAIT2: 5 - 1 =
  // 4. Received loses one for the peer's FIN in CLOSE_WAIT and LAST_ACK: 11 - 1 = 10. The
  // 5,000,000,000 does not fit in 32 bits, so a narrowed counter would fail.
  struct TRow {
    const char* Why;
    TSpec Spec;
    bool HasBytes;
    std::uint64_t Received, Sent;
  } rows[] = {
      {"today's tcp_info: what was sent, each byte once",
       {.Inode = 1, .Received = 5'000'000'000, .Sent = 9, .Acked = 8, .Retransmitted = 2},
       true,
       5'000'000'000,
       7},
      {"the peer's FIN is in bytes_received once it came",
       {.Inode = 1, .Received = 11, .Sent = 3, .State = kCloseWait},
       true,
       10,
       3},
      {"... and after ours was sent",
       {.Inode = 1, .Received = 11, .Sent = 3, .State = kLastAck},
       true,
       10,
       3},
      {"before 4.19 the acknowledged count stands in",
       {.Inode = 1, .Received = 3, .Acked = 4, .InfoSize = withoutSent},
       true,
       3,
       4},
      {"... less our FIN once acknowledged",
       {.Inode = 1, .Received = 3, .Acked = 5, .State = kFinWait2, .InfoSize = withoutSent},
       true,
       3,
       4},
      {"just long enough", {.Inode = 1, .Received = 3, .Acked = 4, .InfoSize = needed}, true, 3, 4},
      {"an old kernel's, without the counters",
       {.Inode = 1, .Received = 3, .Acked = 4, .InfoSize = needed - 1},
       false,
       0,
       0},
      {"no tcp_info at all", {.Inode = 1, .InfoSize = 0}, false, 0, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Why);
    const TBytes message = Socket(1, row.Spec);
    ifmeter::TMessage parsed{};
    ASSERT_TRUE(ifmeter::FindReply(message.data(), message.size(), 1, parsed));
    TTcpSocket socket;
    ASSERT_TRUE(ParseTcpMessage(parsed, socket));
    EXPECT_EQ(socket.HasBytes, row.HasBytes);
    EXPECT_EQ(socket.Received, row.Received);
    EXPECT_EQ(socket.Sent, row.Sent);
    // 1000 plus inode 1, and below it cookie halves 1 (high) and 7 (low), as SocketPayload derives
    // them.
    EXPECT_EQ(socket.Uid, 1001u);
    EXPECT_EQ(socket.Cookie, (1ull << 32) | 7);
  }
}

TEST(SockDiag, AnIpv4MappedSocketHasIpv4Addresses) {
  const TBytes message = Socket(1, {.Inode = 1, .Mapped = true});
  ifmeter::TMessage parsed{};
  ASSERT_TRUE(ifmeter::FindReply(message.data(), message.size(), 1, parsed));
  TTcpSocket socket;
  ASSERT_TRUE(ParseTcpMessage(parsed, socket));
  EXPECT_TRUE(socket.V4);
  // The IPv4 address moves to the front and the other twelve bytes are zero. Left in its mapped
  // form it would sit in bytes 12 to 15, behind the 0xff pair, and would not equal the same
  // address taken from an IPv4 socket.
  const std::array<std::uint8_t, 16> expected = {192, 0, 2, 1};
  EXPECT_EQ(socket.Local, expected);
}

// The kernel's answer: a loopback connection's two ends, with the payload
// each moved, over IPv4, IPv6 and IPv4 through an IPv6 socket.
TEST(SockDiag, TheKernelGivesEachEndItsPayload) {
  const struct {
    const char* Address;
    int Family;  // the sockets' and so the dump's
    bool V4;
  } rows[] = {
      {"127.0.0.1", AF_INET, true}, {"::1", AF_INET6, false}, {"::ffff:127.0.0.1", AF_INET6, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Address);
    sockaddr_storage address{};
    socklen_t length = row.Family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (row.Family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, row.Address, &in->sin_addr), 1);
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
      in6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, row.Address, &in6->sin6_addr), 1);
    }
    const int server = socket(row.Family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Points at address itself, so it follows its changes: bind sees port 0 and lets the kernel
    // choose one, getsockname writes the chosen port back, and connect then uses it.
    const auto* where = reinterpret_cast<sockaddr*>(&address);
    // Also reached when socket() failed, as bind refuses descriptor -1. The skip leaves the whole
    // test, so the rows after this one do not run either; IPv4 comes first for that reason to
    // matter less.
    if (bind(server, where, length) != 0) {
      close(server);
      GTEST_SKIP() << row.Address << " is not available here";
    }
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = socket(row.Family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, where, length), 0);
    // The kernel completes the handshake against the listen backlog, so connect has already
    // returned and the connection is waiting here. No second thread is needed.
    const int accepted = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);

    const std::string payload(100'000, 'x');
    // Nobody reads until this blocking send returns, so the payload has to fit in the two sockets'
    // buffers. Making it much larger could hang the test.
    ASSERT_EQ(send(client, payload.data(), payload.size(), 0),
              static_cast<ssize_t>(payload.size()));
    std::string got(payload.size(), '\0');
    ASSERT_EQ(recv(accepted, got.data(), got.size(), MSG_WAITALL),
              static_cast<ssize_t>(got.size()));
    // The answer acknowledges everything before it: once it arrives, the
    // client's acknowledged count is whole.
    ASSERT_EQ(send(accepted, "ok", 2, 0), 2);
    char answer[2];
    ASSERT_EQ(recv(client, answer, 2, MSG_WAITALL), 2);

    ifmeter::TNetlinkSocket netlink(NETLINK_SOCK_DIAG);
    ASSERT_TRUE(netlink.IsOpen());
    std::vector<TTcpSocket> sockets;
    ASSERT_TRUE(DumpTcpSockets(netlink, row.Family, sockets));
    // Ties a descriptor to its entry in the dump: fstat gives a socket's inode number, the same
    // one the kernel reports there. The pointer returned points into sockets, which must not
    // change while it is used.
    const auto find = [&](int fd) -> const TTcpSocket* {
      struct stat st;
      if (fstat(fd, &st) != 0) return nullptr;
      for (const TTcpSocket& s : sockets)
        if (s.Inode == st.st_ino) return &s;
      return nullptr;
    };
    const TTcpSocket* clientEnd = find(client);
    const TTcpSocket* serverEnd = find(accepted);
    ASSERT_NE(clientEnd, nullptr);
    ASSERT_NE(serverEnd, nullptr);
    EXPECT_EQ(find(server), nullptr) << "a listening socket carries no bytes";
    EXPECT_TRUE(clientEnd->HasBytes);
    // Payload only: the connecting end's SYN is not in it.
    EXPECT_EQ(clientEnd->Sent, payload.size());
    EXPECT_EQ(clientEnd->Received, 2u);
    EXPECT_EQ(serverEnd->Received, payload.size());
    EXPECT_EQ(serverEnd->Sent, 2u);
    EXPECT_EQ(clientEnd->Uid, getuid());
    EXPECT_EQ(clientEnd->V4, row.V4);
    EXPECT_EQ(row.V4 ? clientEnd->Local[0] : clientEnd->Local[15], row.V4 ? 127 : 1);
    // Both ends describe one connection, so the client's own address is the server's remote one,
    // in the same form.
    EXPECT_EQ(clientEnd->Local, serverEnd->Remote);
    for (int fd : {client, accepted, server}) close(fd);
  }
}

// The kernel's control, not payload: the connecting end's SYN and each FIN
// take sequence space its counters partly hold; an idle connection moved
// nothing, and a half-closed or closed one what it carried.
using TBoth = std::pair<std::uint64_t, std::uint64_t>;

// Takes one connection through its life and dumps it at each stage: idle, after 100 bytes one way
// and 7 back, half-closed, and closed by the client. The pairs compared are (received, sent), and
// they must not change once the data has moved.
TEST(SockDiag, AConnectionsPayloadLeavesOutItsSynAndFins) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  close(server);
  const auto inode = [](int fd) {
    struct stat st {};
    EXPECT_EQ(fstat(fd, &st), 0);
    return static_cast<std::uint32_t>(st.st_ino);
  };
  // Read while both descriptors are open; after close there is nothing left to call fstat on.
  const std::uint32_t clientInode = inode(client), serverInode = inode(accepted);
  ifmeter::TNetlinkSocket netlink(NETLINK_SOCK_DIAG);
  ASSERT_TRUE(netlink.IsOpen());
  std::uint64_t clientCookie = 0;
  const auto dump = [&] {
    std::vector<TTcpSocket> sockets;
    EXPECT_TRUE(DumpTcpSockets(netlink, AF_INET, sockets));
    return sockets;
  };
  // Returns a copy, since sockets is replaced by the next dump. With no match it records a failure
  // and gives a default socket, because a fatal assertion cannot be used in a function that
  // returns a value.
  const auto find = [](const std::vector<TTcpSocket>& sockets, auto match) -> TTcpSocket {
    for (const TTcpSocket& s : sockets)
      if (match(s)) return s;
    ADD_FAILURE() << "not in the dump";
    return {};
  };
  const auto byInode = [](std::uint32_t i) {
    return [i](const TTcpSocket& s) { return s.Inode == i; };
  };

  std::vector<TTcpSocket> sockets = dump();
  TTcpSocket c = find(sockets, byInode(clientInode)), a = find(sockets, byInode(serverInode));
  // The cookie stays with a socket for as long as the kernel keeps it, while the inode goes when
  // its file is closed. It is kept now for the lookup after the close.
  clientCookie = c.Cookie;
  EXPECT_EQ(TBoth(c.Received, c.Sent), TBoth(0, 0)) << "idle: nothing";
  EXPECT_EQ(TBoth(a.Received, a.Sent), TBoth(0, 0));

  char buffer[200];
  ASSERT_EQ(send(client, buffer, 100, 0), 100);
  ASSERT_EQ(recv(accepted, buffer, 100, MSG_WAITALL), 100);
  // A different amount from the 100 sent the other way, so that swapped directions would show.
  ASSERT_EQ(send(accepted, buffer, 7, 0), 7);
  ASSERT_EQ(recv(client, buffer, 7, MSG_WAITALL), 7);
  sockets = dump();
  c = find(sockets, byInode(clientInode));
  a = find(sockets, byInode(serverInode));
  EXPECT_EQ(TBoth(c.Received, c.Sent), TBoth(7, 100));
  EXPECT_EQ(TBoth(a.Received, a.Sent), TBoth(100, 7));

  // The client's FIN: once the server read its end, the server is in
  // CLOSE_WAIT.
  ASSERT_EQ(shutdown(client, SHUT_WR), 0);
  // Reading the end of the stream proves that the FIN has arrived. Without this wait the dump
  // could still find the server's end established.
  ASSERT_EQ(recv(accepted, buffer, 1, 0), 0);
  sockets = dump();
  c = find(sockets, byInode(clientInode));
  a = find(sockets, byInode(serverInode));
  EXPECT_EQ(a.State, 8) << "CLOSE_WAIT";
  EXPECT_EQ(TBoth(c.Received, c.Sent), TBoth(7, 100));
  EXPECT_EQ(TBoth(a.Received, a.Sent), TBoth(100, 7));

  // Closed by its program, the client's end stays, without a file, with
  // the same cookie and its payload.
  close(client);
  sockets = dump();
  // Inode 0 would not do as a key, since any other closed socket on the machine has it too.
  c = find(sockets, [&](const TTcpSocket& s) { return s.Cookie == clientCookie; });
  EXPECT_EQ(c.Inode, 0u);
  // FIN_WAIT1 until the server's acknowledgment, which may be delayed.
  EXPECT_TRUE(c.State == 4 || c.State == 5) << int{c.State};
  EXPECT_TRUE(c.HasBytes);
  EXPECT_EQ(TBoth(c.Received, c.Sent), TBoth(7, 100));
  // Left open until now on purpose of the checks above: its FIN would move the client's end on to
  // TIME_WAIT, a state the dump does not ask for.
  close(accepted);
}

// The kernel runs the address filter: a loopback connection passes where
// its address is asked for (among many, through the chain of jumps; as an
// IPv4-mapped socket in an IPv6 dump too), and is dropped where it is not.
TEST(SockDiag, TheKernelKeepsOnlyTheSocketsOnTheAddressesAsked) {
  // An IPv4 address fills the first four bytes and leaves the rest zero, the same layout that the
  // dump gives an IPv4 socket's address.
  const auto v4 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    TAddress address;
    address.V4 = true;
    address.Bytes = {a, b, c, d};
    return address;
  };
  TAddress v6Other;
  v6Other.Bytes = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<TAddress> many;
  for (int i = 0; i < 300; ++i)
    many.push_back(v4(198, 51, static_cast<std::uint8_t>(i / 250), static_cast<std::uint8_t>(i)));
  // Comes after 300 addresses that do not match, with only an IPv6 one behind it, so a wrong jump
  // in a long filter would lose the connection.
  many.push_back(v4(127, 0, 0, 1));
  many.push_back(v6Other);
  const struct {
    const char* Why;
    std::vector<TAddress> Addresses;
    bool Mapped;  // an IPv6 socket talking IPv4, in the IPv6 dump
    bool Kept;
  } rows[] = {
      {"its address", {v4(127, 0, 0, 1)}, false, true},
      {"another address", {v4(192, 0, 2, 1), v6Other}, false, false},
      {"its address, the last of 302", many, false, true},
      {"mapped, its IPv4 address", {v4(127, 0, 0, 1)}, true, true},
      {"mapped, another", {v4(192, 0, 2, 1), v6Other}, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Why);
    // A mapped connection is IPv4 on the wire, but its sockets are IPv6 ones and so are listed in
    // the AF_INET6 dump. The filter has to be built for the same family as the dump.
    const int family = row.Mapped ? AF_INET6 : AF_INET;
    sockaddr_storage address{};
    socklen_t length = row.Mapped ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (row.Mapped) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
      in6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &in6->sin6_addr), 1);
    } else {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    const int server = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(server);
      GTEST_SKIP() << "no IPv6 here";
    }
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
    const int accepted = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    struct stat st {};
    ASSERT_EQ(fstat(client, &st), 0);

    const std::vector<std::uint8_t> filter = LocalAddressFilter(row.Addresses, family);
    ASSERT_FALSE(filter.empty());
    ifmeter::TNetlinkSocket netlink(NETLINK_SOCK_DIAG);
    std::vector<TTcpSocket> sockets;
    // A dump whose sockets are all filtered out still succeeds. False here would mean that the
    // dump itself failed, not that nothing matched.
    ASSERT_TRUE(DumpTcpSockets(netlink, family, sockets, filter)) << "the kernel took the filter";
    // Looks for this connection only, since other programs may have sockets on the same address
    // and the dump lists those too.
    const bool found = std::any_of(sockets.begin(), sockets.end(),
                                   [&](const TTcpSocket& s) { return s.Inode == st.st_ino; });
    EXPECT_EQ(found, row.Kept);
    for (int fd : {client, accepted, server}) close(fd);
  }
  // No address of the family: nothing to ask for.
  EXPECT_TRUE(LocalAddressFilter({v6Other}, AF_INET).empty());
}

}  // namespace
