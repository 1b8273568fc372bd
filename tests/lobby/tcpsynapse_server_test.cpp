/*
 * Takes a TTCPClient through the opening of an XMPP stream with a running Prosody server: header
 * and features in the clear, STARTTLS, then a new header and new features over TLS. The client's
 * handlers fill one buffer and one event list, and Receive waits on that buffer while the event
 * loop runs. Each phase must be read before the next begins, because the server changes to TLS
 * after its proceed.
 */
#include "lobby/xmpp/tcpsynapse.h"
#include "lobby/xmpp/xmltag.h"
#include "support/ProsodyServer.h"

#include <QTest>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The stream element stays open, since the connection's stanzas are its children. The header is
// sent a second time after the upgrade, because TLS starts a new stream.
const QByteArray StreamHeader = "<?xml version='1.0'?><stream:stream to='localhost' xmlns='jabber:client' "
                                "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";

// Waits until the received text holds `until`, then parses it into roots.
std::vector<std::unique_ptr<TXMLTag>> Receive(QByteArray &received, const QByteArray &until) {
    std::vector<std::unique_ptr<TXMLTag>> roots;
    // On a timeout the list stays empty, and the caller's comparison of names fails instead of the
    // wait going on.
    if (!QTest::qWaitFor([&] { return received.contains(until); }, 10000))
        return roots;
    TXMLTagParser parser;
    // Naming the stream's root lets its start tag come out as a tag of its own, without waiting
    // for the end tag, next to the stanzas that follow.
    parser.ParseString(received, "stream:stream");
    // Empties the buffer for the next phase. Otherwise the features from before TLS would satisfy
    // the wait for those after it.
    received.clear();
    while (auto tag = parser.PopTag())
        roots.push_back(std::move(tag));
    return roots;
}

QStringList Names(const std::vector<std::unique_ptr<TXMLTag>> &roots) {
    QStringList names;
    for (const auto &r : roots)
        names << QString(r->Name());
    return names;
}

} // namespace

TEST(TcpClientWithProsody, StreamStartTlsAndFeaturesOverTls) {
    // Kept outside the block, so that the process can be looked for once the server object is
    // gone.
    qint64 pid = 0;
    {
        ProsodyServer server;
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        pid = server.pid();

        TTCPClient client;
        QByteArray received;
        QStringList events;
        client.FOnConnected = [&](TTCPClient *) { events << "connected"; };
        client.FOnAfterSSL = [&](TTCPClient *) { events << "afterssl"; };
        client.FOnDisconnected = [&](TTCPClient *) { events << "disconnected"; };
        client.FOnError = [&](TTCPClient *, const QByteArray &v) { events << "error:" + QString(v); };
        client.FOnSSLFailed = [&](TTCPClient *, const QByteArray &v) { events << "sslfailed:" + QString(v); };
        client.FOnData = [&](TTCPClient *, const QByteArray &v) { received += v; };
        client.FHost = server.host();
        client.FPort = QString::number(server.port());
        client.FCAFile = server.caFile();

        client.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.IsConnected(); }, 10000));
        client.SendData(StreamHeader);
        auto roots = Receive(received, "</stream:features>");
        ASSERT_EQ(Names(roots), QStringList({"stream:stream", "stream:features"})) << server.log().toStdString();
        EXPECT_EQ(roots[0]->GetAttribute("from"), "localhost");
        TXMLTag *starttls = roots[1]->GetFirstTag("starttls");
        ASSERT_TRUE(starttls);
        EXPECT_EQ(starttls->Namespace(), "urn:ietf:params:xml:ns:xmpp-tls");

        client.SendData("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
        roots = Receive(received, "proceed");
        ASSERT_EQ(Names(roots), QStringList({"proceed"}));
        // Must come after proceed: until then the server still expects clear text, and a TLS
        // greeting would be read as broken XML.
        client.DoOpenSSL();
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("afterssl"); }, 10000))
            << events.join("|").toStdString();

        client.SendData(StreamHeader);
        roots = Receive(received, "</stream:features>");
        ASSERT_EQ(Names(roots), QStringList({"stream:stream", "stream:features"})) << server.log().toStdString();
        TXMLTag *features = roots[1].get();
        // The stream is encrypted by now, so the upgrade is no longer offered.
        EXPECT_FALSE(features->TagExists("starttls"));
        EXPECT_TRUE(features->TagExists("register"));
        TXMLTag *mechanisms = features->GetFirstTag("mechanisms");
        ASSERT_TRUE(mechanisms);
        QStringList offered;
        for (int i = 0; i < mechanisms->ChildTags().Count(); ++i)
            offered << QString(mechanisms->ChildTags().GetTag(i)->Data());
        EXPECT_TRUE(offered.contains("PLAIN")) << offered.join(",").toStdString();

        client.Disconnect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.IsConnected(); }, 10000));
        // Comparing the whole list also shows that neither an error nor a failed TLS event came in
        // between.
        EXPECT_EQ(events, QStringList({"connected", "afterssl", "disconnected"}));
    }
    // The fixture leaves no server process behind.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it is gone
    // and has been waited for, as a zombie would still be found.
    EXPECT_EQ(kill(pid_t(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
