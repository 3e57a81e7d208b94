// Local users who do not know the preview key try to stall the view manager: twenty
// connections that send nothing stay open while an agent sends a real file. The real send
// is served beside them, and each silent connection is dropped once it has not shown the
// key within the short deadline, without a message box for it.
#include <chrono>
#include <vector>

#include "preview/tests/viewer_fixture.h"

namespace preview {
namespace {

class ViewManagerStall : public testing::ViewerTest {};

TEST_F(ViewManagerStall, SilentConnectionsHoldUpNoRealSend) {
  // The agent's own wait, and the view manager's time-out, are as shipped: a connection
  // served only after the silent ones (30 seconds each) would fail the send.
  Start();
  ASSERT_TRUE(receiving);
  auto addresses = port::NetResolve("127.0.0.1", manager->port());
  ASSERT_FALSE(addresses.empty());
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) {
    int error = 0;
    const int fd = port::NetSocket(2, 1, 6);
    ASSERT_EQ(port::NetConnectTimeout(fd, addresses.at(0), 5000, error), 0) << "connection " << i << ": " << error;
    silent.push_back(fd);
  }
  const std::string body = "<html><body>Invoice 77</body></html>\n";
  ASSERT_EQ(SendFile(Write("out/real.html", body)), 0) << Log();
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; })) << Read(Path("viewer.log"));
  EXPECT_EQ(Read(work + "/real.htm"), body);
  for (std::size_t i = 0; i < silent.size(); ++i) {
    port::NetSetTimeouts(silent[i], 20000);
    char c = 0;
    // Closed by the view manager: the end of the stream, before our own wait gives up.
    EXPECT_EQ(port::NetRecv(silent[i], &c, 1, 0), 0) << "connection " << i;
    port::NetClose(silent[i]);
  }
  const std::string logged = Read(Path("viewer.log"));
  std::size_t dropped = 0;
  for (std::size_t at = 0; (at = logged.find("did not show the preview key", at)) != std::string::npos; ++at) ++dropped;
  EXPECT_EQ(dropped, silent.size()) << logged;
  EXPECT_TRUE(h->boxes().empty()) << (h->boxes().empty() ? std::string() : h->boxes()[0].text);
}

}  // namespace
}  // namespace preview
