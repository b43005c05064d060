// ENet is linked and usable: a host can be created and destroyed.
#include <gtest/gtest.h>

#include <enet/enet.h>

TEST(EnetHost, CreatesAndDestroysAHost) {
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    ENetHost* host = enet_host_create(&address, 4, 2, 0, 0);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->channelLimit, 2u);
    enet_host_destroy(host);
    enet_deinitialize();
}
