/*
 * Checks service records and the virtual serial port of the Bluetooth layer. A record is built
 * from attributes, turned into bytes with Stream, published through SetService and read back with
 * Parse, which has to give the same attributes. The port tests register a device under COM5, open
 * it and remove it again. Records and registrations are kept outside the tests, so the fixture
 * resets them before and after each one.
 */
#include "platform/bluetooth/Bluetooth.h"
#include "platform/serial/Serial.h"

#include <gtest/gtest.h>

using namespace platform::bluetooth;

namespace
{
// The serial port profile record as the port code publishes it: Serial Port class,
// L2CAP and RFCOMM on channel 10, the name "SPP".
SdpRecord SerialPortRecord(std::uint8_t channel)
{
    // The name, 0x0100, is set first on purpose of order: the stream still lists the attributes by
    // ascending id, as the expected bytes show.
    SdpRecord r;
    r.SetAttribute(0x0100, SdpElement::Text("SPP"));
    r.SetAttribute(0x0001, SdpElement::Sequence({SdpElement::Uuid16(0x1101)}));
    r.SetAttribute(
        0x0004, SdpElement::Sequence({
                    SdpElement::Sequence({SdpElement::Uuid16(0x0100)}),
                    SdpElement::Sequence({SdpElement::Uuid16(0x0003), SdpElement::Uint8(channel)}),
                }));
    return r;
}

struct Bluetooth : ::testing::Test
{
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
};
} // namespace

TEST_F(Bluetooth, SerialPortRecordStreamsToItsBinaryForm)
{
    // Lengths count everything nested inside. The protocol list holds 5 + 7 = 12 bytes (0x0C), and
    // the record holds 8 + 17 + 8 = 33 (0x21).
    const std::vector<BYTE> expected = {
        0x35, 0x21,                                     // record: sequence of 33 bytes
        0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01, // ServiceClassIDList: Serial Port
        0x09, 0x00, 0x04, 0x35, 0x0C,                   // ProtocolDescriptorList
        0x35, 0x03, 0x19, 0x01, 0x00,                   //   L2CAP
        0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x0A,       //   RFCOMM, channel 10
        0x09, 0x01, 0x00, 0x25, 0x03, 'S',  'P',  'P',  // ServiceName
    };
    const std::vector<BYTE> bytes = SerialPortRecord(10).Stream();
    EXPECT_EQ(expected, bytes);

    ULONG handle = 0;
    // SetService returns 0 on success and fills in the handle, which is the key for deleting the
    // record. Deleting the same handle a second time fails.
    ASSERT_EQ(0u, SetService(ServiceOperation::Register, bytes, 1, 0, 0, 0, 0, &handle));
    EXPECT_NE(0u, handle);
    auto published = PublishedRecords();
    ASSERT_EQ(1u, published.size());
    EXPECT_EQ(expected, published[0].record);
    EXPECT_EQ(1u, published[0].sdpVersion);
    EXPECT_EQ(handle, published[0].recordHandle);

    auto back = SdpRecord::Parse(published[0].record);
    ASSERT_TRUE(back);
    EXPECT_EQ(SerialPortRecord(10).Attributes(), back->Attributes());

    EXPECT_EQ(0u, SetService(ServiceOperation::Delete, {}, 1, handle, 0, 0, 0));
    EXPECT_TRUE(PublishedRecords().empty());
    EXPECT_NE(0u, SetService(ServiceOperation::Delete, {}, 1, handle, 0, 0, 0));
}

// 300 does not fit into one length byte, so the type byte changes from 0x25 to 0x26 and two bytes
// follow, high byte first: 0x012C. With 300 characters that makes 303 bytes, and parsing has to
// move the position past all of them.
TEST_F(Bluetooth, LongElementsUseWiderLengthFields)
{
    std::vector<BYTE> out;
    SdpElement::Text(std::string(300, 'a')).Stream(out);
    ASSERT_EQ(303u, out.size());
    EXPECT_EQ((std::vector<BYTE>{0x26, 0x01, 0x2C}),
              std::vector<BYTE>(out.begin(), out.begin() + 3));
    std::size_t pos = 0;
    auto e = SdpElement::Parse(out, pos);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(300, 'a'), e->GetText());
    EXPECT_EQ(out.size(), pos);
}

TEST_F(Bluetooth, MalformedRecordsAreRefused)
{
    std::vector<BYTE> good = SerialPortRecord(10).Stream();
    std::vector<std::vector<BYTE>> bad = {
        {},
        {0x35, 0x05, 0x09, 0x00},             // length beyond the data
        {0x35, 0x03, 0x09, 0x00, 0x01},       // id without a value
        {0x35, 0x04, 0x08, 0x01, 0x08, 0x02}, // 8-bit id
        {0x35, 0x0A, 0x09, 0x00, 0x04, 0x08, 0x01, 0x09, 0x00, 0x01, 0x08, 0x01}, // descending
        {0x19, 0x11, 0x01},                                                       // not a sequence
    };
    // A sound record followed by one more byte is refused too, so the outer length has to match
    // the data exactly.
    std::vector<BYTE> trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    for (const auto& b : bad)
    {
        EXPECT_FALSE(SdpRecord::Parse(b));
        EXPECT_NE(0u, SetService(ServiceOperation::Register, b, 1, 0, 0, 0, 0));
    }
    EXPECT_NE(0u, SetService(ServiceOperation::Register, good, 2, 0, 0, 0, 0)); // SDP version
    EXPECT_TRUE(PublishedRecords().empty());
}

TEST_F(Bluetooth, RegisteringTheDriverMakesCom5)
{
    // Mapping COM5 to a pseudo terminal is not enough to open it; that works only while the device
    // is registered.
    ASSERT_TRUE(platform::serial::Configure(L"COM5:", "pty"));
    auto open = []
    {
        return CreateFile(L"COM5:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    };
    EXPECT_EQ(INVALID_HANDLE_VALUE, open());

    PORTEMUPortParams pp;
    pp.channel = 10;
    pp.flocal = TRUE;
    // A different library or port number gives null, and so does a second registration of a port
    // that exists.
    EXPECT_EQ(nullptr, RegisterDevice(L"COM", 5, L"other.dll", &pp));
    EXPECT_EQ(nullptr, RegisterDevice(L"COM", 3, L"btd.dll", &pp));
    HANDLE dev = RegisterDevice(L"COM", 5, L"btd.dll", &pp);
    ASSERT_NE(nullptr, dev);
    EXPECT_EQ(nullptr, RegisterDevice(L"COM", 5, L"btd.dll", &pp)); // already there

    auto reg = Registration(L"COM5:");
    ASSERT_TRUE(reg);
    EXPECT_EQ(10, reg->params.channel);
    EXPECT_EQ(TRUE, reg->params.flocal);
    EXPECT_EQ(0u, reg->params.device);
    EXPECT_EQ(L"btd.dll", reg->library);

    HANDLE port = open();
    ASSERT_NE(INVALID_HANDLE_VALUE, port);
    CloseHandle(port);

    // Removing the device ends access to the port, and the same handle cannot be used to remove it
    // twice.
    ASSERT_TRUE(DeregisterDevice(dev));
    EXPECT_EQ(INVALID_HANDLE_VALUE, open());
    CloseHandle(dev);
    EXPECT_FALSE(DeregisterDevice(dev));
}
