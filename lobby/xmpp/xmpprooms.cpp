// The chat client once the session stands: service discovery, the roster and
// the initial presence, the keep-alive ping, rooms, presences and messages.
#include "lobby/xmpp/uxmpp.h"

#include <QDate>
#include <QTime>

namespace {

const QByteArray NsDiscoItems = "http://jabber.org/protocol/disco#items";
const QByteArray NsDiscoInfo = "http://jabber.org/protocol/disco#info";
const QByteArray NsPing = "urn:xmpp:ping";
const QByteArray NsMuc = "http://jabber.org/protocol/muc";
const QByteArray NsMucUser = "http://jabber.org/protocol/muc#user";

// The room reports that this join created it (status 201).
bool CreatedRoom(TXMLTag *presence) {
    // A presence may carry several "x" elements and several status codes, so both levels are
    // searched; the namespace tells the room's element from the others.
    const TXMLTagList children = presence->ChildTags();
    for (int i = 0; i < children.Count(); ++i) {
        TXMLTag *x = children.GetTag(i);
        if (x->Name() != "x" || x->GetAttribute("xmlns") != NsMucUser)
            continue;
        const TXMLTagList codes = x->ChildTags();
        for (int k = 0; k < codes.Count(); ++k)
            if (codes.GetTag(k)->Name() == "status" && codes.GetTag(k)->GetAttribute("code") == "201")
                return true;
    }
    return false;
}

QByteArray BeforeAt(const QByteArray &jid) {
    const qsizetype at = jid.indexOf('@');
    return at < 0 ? jid : jid.left(at);
}

} // namespace

// ------------------------------------------------------------- iq results

void TXmpp::HandleIqResult(TXMLTag *Tag) {
    // Results drive the login forward step by step: the server's item list leads to an info
    // request for each item, the info replies fill in FConference and start the ping, then the
    // roster is requested, and its arrival sends the presence and raises OnLogin.
    if (Tag->GetAttribute("type") != "result")
        return;
    const QByteArray id = Tag->GetAttribute("id");
    const QByteArray from = Tag->GetAttribute("from");
    TXMLTag *query = Tag->GetFirstTag("query");
    if (!query)
        return;
    const QByteArray ns = query->Namespace();
    const TXMLTagList children = query->ChildTags();
    if (ns == NsDiscoItems) {
        for (int i = 0; i < children.Count(); ++i) {
            TXMLTag *item = children.GetTag(i);
            const QByteArray jid = item->GetAttribute("jid");
            if (item->Name() != "item" || jid.isEmpty())
                continue;
            // The sender tells the two item lists apart: the server lists its services, the
            // conference service lists its rooms.
            if (from == FCurServer) {
                SendDiscovery(jid, NsDiscoInfo);
            } else if (from == FConference && OnRoomList) {
                QByteArray name = item->GetAttribute("name");
                // Cuts a trailing note in parentheses and the blanks before it: "Main (12)" is
                // reported as "Main".
                const qsizetype paren = name.indexOf('(');
                if (paren >= 0)
                    name.truncate(paren);
                while (name.endsWith(' '))
                    name.chop(1);
                OnRoomList(this, name);
            }
        }
    } else if (ns == NsDiscoInfo) {
        for (int i = 0; i < children.Count(); ++i) {
            TXMLTag *child = children.GetTag(i);
            // The service that calls itself a text conference becomes FConference, which JoinRoom
            // and GetRoomList address from then on.
            if (child->Name() == "identity" && child->GetAttribute("category") == "conference" &&
                child->GetAttribute("type") == "text")
                FConference = from;
            else if (child->Name() == "feature" && child->GetAttribute("var") == NsPing)
                EnablePing();
        }
    } else if (ns == "jabber:iq:roster") {
        // OnRoster is called once per entry, before OnLogin, so a login handler finds the contacts
        // already reported.
        for (int i = 0; i < children.Count(); ++i) {
            TXMLTag *item = children.GetTag(i);
            if (OnRoster)
                OnRoster(this, item->GetAttribute("jid"), item->GetAttribute("name"),
                         item->GetAttribute("subscription"), item->GetBasicText("group"));
        }
        if (!FPresenceSet) {
            // Set before anything is sent, so later roster results still report their contacts but
            // do not repeat the presence or OnLogin. It also ends the roster requests below.
            FPresenceSet = true;
            SendCommand("<presence xml:lang=\"en\"><show>chat</show><status></status></presence>");
            if (OnLogin)
                OnLogin(this);
        }
    }
    // The roster is asked for once the last discovery reply is in.
    if (!FPresenceSet && id == FCurrentID)
        SendCommand("<iq type=\"get\" id=\"" + GenerateID() + "\"><query xmlns=\"jabber:iq:roster\"/></iq>");
}

// ------------------------------------------------------------------ ping

// Starting a running timer would restart its count.
void TXmpp::EnablePing() {
    if (!FTimer.isActive())
        FTimer.start();
}

void TXmpp::HandleTimer() {
    // Stopped first, so that without a session the ping stays off until EnablePing starts it
    // again.
    FTimer.stop();
    if (!FSessAuth)
        return;
    Guarded(
        [this] { SendCommand("<iq type=\"get\" id=\"" + GenerateID() + "\"><ping xmlns=\"" + NsPing + "\"/></iq>"); });
    // The next interval counts from the end of this send.
    FTimer.start();
}

// ------------------------------------------------------------------ rooms

void TXmpp::JoinRoom(const QByteArray &RoomName) {
    if (!FSessAuth || RoomName.isEmpty())
        return;
    const QByteArray room = BeforeAt(RoomName) + "@" + FConference;
    // Recorded before the server answers, because HandlePresence matches the replies to the join
    // against this list. A nickname list for the room is appended along with it.
    FRoomName.append(room);
    // The own name as the room shows it (the nickname, as typed), not the
    // bound address, which the server may have put in lower case.
    FNicksInRoom.append(QList<QByteArray>{SASLUser()});
    // Servers create a room only for a join that says it speaks the room
    // protocol.
    SendCommand("<presence from=\"" + XML_EscapeChars(GetJID()) + "\" to=\"" + XML_EscapeChars(room + "/" + FUser) +
                "\"><x xmlns=\"" + NsMuc + "\"/></presence>");
}

void TXmpp::RejoinRoom(int room) {
    // Valid rooms start at 1. The join is sent again for the address already stored, so neither
    // list grows and the room keeps its index.
    if (!FSessAuth || room < 1 || room >= FRoomName.size())
        return;
    SendCommand("<presence from=\"" + XML_EscapeChars(GetJID()) + "\" to=\"" +
                XML_EscapeChars(FRoomName[room] + "/" + FUser) + "\"><x xmlns=\"" + NsMuc + "\"/></presence>");
}

void TXmpp::LeaveRoom() {
    // Slot 0 is no room.
    if (FRoomName.size() < 2)
        return;
    // Leaves the room joined last. Its entry stays in FRoomName, so the indexes RejoinRoom takes
    // do not shift.
    SendCommand("<presence to=\"" + XML_EscapeChars(FRoomName.last() + "/" + FUser) + "\" type=\"unavailable\"/>");
}

void TXmpp::GetRoomList() {
    // Only asks; the answer reaches HandleIqResult, which calls OnRoomList once per room.
    if (!FConference.isEmpty())
        SendDiscovery(FConference, NsDiscoItems);
}

void TXmpp::HandlePresence(TXMLTag *Tag) {
    const QByteArray type = Tag->GetAttribute("type");
    if (type == "error")
        return;
    const QByteArray from = Tag->GetAttribute("from");
    // Handlers may join rooms: walk a copy.
    const QList<QByteArray> rooms = FRoomName;
    for (const QByteArray &room : rooms) {
        // An empty entry has to be skipped, as contains() is true for an empty string and would
        // match any sender. The sender is the room's address plus "/" and a nickname, hence
        // contains() and not equality.
        if (room.isEmpty() || !from.contains(room))
            continue;
        TXMLTag *x = Tag->GetFirstTag("x");
        TXMLTag *item = x ? x->GetFirstTag("item") : nullptr;
        // Without an item there is no occupant address to enter or remove.
        if (!item)
            continue;
        const QByteArray jid = item->GetAttribute("jid");
        // A new room stays locked to everyone else until its owner accepts
        // the default configuration.
        if (type.isEmpty() && CreatedRoom(Tag))
            SendCommand("<iq type=\"set\" id=\"" + GenerateID() + "\" to=\"" + XML_EscapeChars(room) +
                        "\"><query xmlns=\"" + NsMuc +
                        "#owner\"><x xmlns=\"jabber:x:data\" type=\"submit\"/></query></iq>");
        // A crowded room's presences cost the same each as an empty room's.
        SyncRosterIndex();
        if (type == "unavailable") {
            // Someone not on the roster cannot leave it, so a repeated "unavailable" raises no
            // second event.
            if (!FRosterJids.contains(jid))
                continue;
            // The roster changes before the handler is called, so a handler that reads it sees the
            // person gone; joining below keeps the same order.
            RosterRemove(jid);
            if (OnUserLeftRoom)
                OnUserLeftRoom(this, room, jid);
        } else if (!FRosterJids.contains(jid)) {
            // Reached only for an address not yet listed. A later presence from the same person,
            // such as a change of status, raises no event.
            RosterAdd(jid);
            if (OnUserJoinedRoom)
                OnUserJoinedRoom(this, room, jid);
        }
    }
}

void TXmpp::SyncRosterIndex() {
    // FRoomRoster is the master list; the set and the nickname map are derived from it. Differing
    // sizes show that the list was changed directly, for example emptied, and both are rebuilt.
    // Changes that leave the count equal must go through RosterAdd and RosterRemove.
    if (FRosterJids.size() == FRoomRoster.size())
        return;
    FRosterJids.clear();
    FRosterByNick.clear();
    for (const QByteArray &jid : std::as_const(FRoomRoster)) {
        FRosterJids.insert(jid);
        FRosterByNick[BeforeAt(jid)].append(jid);
    }
}

void TXmpp::RosterAdd(const QByteArray &JID) {
    // JID must not be listed yet, as HandlePresence checks: a duplicate would lengthen the list
    // but not the set, and SyncRosterIndex would then rebuild on every call.
    FRoomRoster.append(JID);
    FRosterJids.insert(JID);
    FRosterByNick[BeforeAt(JID)].append(JID);
}

void TXmpp::RosterRemove(const QByteArray &JID) {
    FRoomRoster.removeOne(JID);
    FRosterJids.remove(JID);
    // The key must be formed as in RosterAdd, or the address would stay behind in the nickname
    // map.
    const auto same = FRosterByNick.find(BeforeAt(JID));
    if (same == FRosterByNick.end())
        return;
    same->removeOne(JID);
    // Dropping the empty list keeps the map from collecting the names of people who have left.
    if (same->isEmpty())
        FRosterByNick.erase(same);
}

// --------------------------------------------------------------- messages

QByteArray TXmpp::GenerateMsgID() {
    ++FMsgID;
    // Counting starts with the increment: 0 gives "msg00001". Padding never cuts, so 100000 gives
    // "msg100000".
    return "msg" + QByteArray::number(FMsgID).rightJustified(5, '0');
}

void TXmpp::SendChatMessage(const QByteArray &ToJID, const QByteArray &MsgText, const QByteArray &MsgHTML,
                            TMessageType MsgType) {
    if (!FSessAuth)
        return;
    // The stanza is built as a tree so that XML() does the escaping; callers pass plain text, and
    // "a<b" travels as "a&lt;b". Text escaped beforehand would be escaped twice.
    TXMLTag message("message");
    message.SetAttribute("from", FJID);
    message.SetAttribute("id", GenerateMsgID());
    message.SetAttribute("to", ToJID);
    message.SetAttribute("type", MsgType == mtRoom ? "groupchat" : "chat");
    message.AddBasicTag("body", MsgText);
    // AddTagNS returns the new child, so the chain nests: the text goes into the inner body, which
    // sits inside html.
    message.AddTagNS("html", "http://jabber.org/protocol/xhtml-im")
        ->AddTagNS("body", "http://www.w3.org/1999/xhtml")
        ->AddCData(MsgHTML);
    SendCommand(message.XML());
}

void TXmpp::SendPersonalMessage(const QByteArray &ToJID, const QByteArray &MsgText) {
    SendChatMessage(ToJID, MsgText, MsgText, mtPersonal);
}

void TXmpp::SendRoomMessage(const QByteArray &ChannelName, const QByteArray &MsgText) {
    // ChannelName becomes the "to" address unchanged. Unlike JoinRoom, nothing adds the conference
    // service here, so it must be the room's full address.
    if (!FRoomName.isEmpty())
        SendChatMessage(ChannelName, MsgText, MsgText, mtRoom);
}

void TXmpp::HandleMessage(TXMLTag *Tag) {
    QDateTime stamp = QDateTime::currentDateTime();
    const QByteArray to = Tag->GetAttribute("to");
    // The stanza's "to" may be the address without its resource, which FJID contains as well. The
    // check for empty is needed because contains() would accept an empty string.
    if (to.isEmpty() || !FJID.contains(to))
        return;
    const QByteArray from = Tag->GetAttribute("from");
    const QByteArray type = Tag->GetAttribute("type");
    TXMLTag *body = Tag->GetFirstTag("body");
    const QByteArray text = body ? body->Data() : QByteArray();
    TXMLTag *html = Tag->GetFirstTag("html");
    // The whole html element is serialised again, tags included, while text holds only the trimmed
    // first text of the body.
    const QByteArray htmlText = html ? html->XML() : QByteArray();
    if (type == "groupchat") {
        const qsizetype slash = from.indexOf('/');
        if (slash < 0)
            return; // the room itself
        const QByteArray nick = from.mid(slash + 1);
        SyncRosterIndex();
        // Finds the roster address whose part before "@" equals the nickname, the earliest entry
        // if several match. An unknown nickname gives an empty sender, and the message is still
        // delivered.
        const QByteArray sender = FRosterByNick.value(nick).value(0);
        if (body && OnMessage)
            OnMessage(this, sender, text, htmlText, stamp, mtRoom);
    } else if (type == "chat" && body) {
        TXMLTag *delay = Tag->GetFirstTag("x");
        if (!delay)
            delay = Tag->GetFirstTag("delay");
        if (delay) {
            const QByteArray ns = delay->Namespace();
            // Other extensions use an "x" element too; only the two delay namespaces may replace
            // the time of arrival.
            if (ns == "jabber:x:delay" || ns == "urn:xmpp:delay")
                stamp = XEP82DateTimeToDateTime(delay->GetAttribute("stamp"));
        }
        if (OnMessage)
            OnMessage(this, from, text, htmlText, stamp, mtPersonal);
    }
}

// ------------------------------------------------------------ time stamps

QDateTime XEP82DateTimeToDateTime(const QByteArray &DateStr) {
    // The answer for empty or unreadable stamps, so the caller gets a valid time in either case.
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray s = TrimControlChars(DateStr);
    if (s.isEmpty())
        return now;
    bool ok = true;
    auto number = [&ok](const QByteArray &digits) {
        bool good = false;
        const int n = digits.toInt(&good);
        // ok is shared by all calls and stays false after one failure, so a single check covers
        // several fields. Testing the first character turns away signs and blanks, which toInt
        // would accept.
        ok = ok && good && !digits.isEmpty() && digits.front() >= '0' && digits.front() <= '9';
        return n;
    };
    // Fields sit at fixed places: year at 0, month at 5, day at 8, clock at 11 for eight
    // characters. Fractions of a second lie beyond that and are ignored.
    const QList<QByteArray> clock = s.mid(11, 8).split(':');
    if (clock.size() != 3)
        return now;
    const QDate date(number(s.mid(0, 4)), number(s.mid(5, 2)), number(s.mid(8, 2)));
    const QTime time(number(clock[0]), number(clock[1]), number(clock[2]));
    if (!ok || !date.isValid() || !time.isValid())
        return now;
    // The clock is first taken as UTC; the zone offset, if there is one, is applied afterwards.
    QDateTime utc(date, time, Qt::UTC);
    if (!s.endsWith('Z')) {
        // The last six characters, such as "+02:00": hours at 1, minutes at 4.
        const QByteArray zone = s.right(6);
        const int hours = number(zone.mid(1, 2));
        const int minutes = number(zone.mid(4, 2));
        if (!ok)
            return now;
        const qint64 offset = qint64(hours) * 3600 + qint64(minutes) * 60;
        // A zone ahead of UTC has the later clock, so its offset is subtracted: 14:30 at +02:00
        // loses 7200 seconds and gives 12:30 UTC, while 14:30 at -05:30 gains 19800 and gives
        // 20:00.
        utc = utc.addSecs(zone.startsWith('+') ? -offset : offset);
    }
    // Local time, like the fallback above, so callers can compare and show both alike.
    return utc.toLocalTime();
}
