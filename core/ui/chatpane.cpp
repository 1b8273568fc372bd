// The chat and game-log pane, the chat input under it and the other table's
// chat lines.
#include "MainUnit.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "platform/Compat.h"
#include "platform/ui/FollowEnd.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

struct TLineColour {
    const char *kind;
    QColor colour;
    bool italic;
};

const TLineColour lineColours[] = {
    {"Phase", QColor(101, 217, 235), false}, {"Comment", QColor(114, 113, 93), false},
    {"Turn", QColor(245, 38, 112), false},   {"Status", QColor(174, 127, 211), false},
    {"Game", QColor(166, 226, 42), false},   {"Play", QColor(166, 226, 42), true},
};

const QColor player0Colour(228, 210, 71);
const QColor player1Colour(255, 132, 11);

QTextCharFormat coloured(const QColor &colour, bool italic = false) {
    QTextCharFormat f;
    f.setForeground(colour);
    f.setFontItalic(italic);
    return f;
}

// Enter on the chat input sends; the key never reaches the edit field. The
// window sees keys before its controls: a menu item's key (Ctrl+U, which a
// desktop's line editing also takes to clear the line) goes to the item.
class TChatInputFilter : public QObject {
public:
    explicit TChatInputFilter(TForm1 &form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            const QKeySequence pressed(QKeyCombination(key->modifiers(), Qt::Key(key->key())));
            for (const QAction *action : form_.findChildren<QAction *>())
                if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    key->ignore(); // not taken by the edit field: the shortcut fires
                    return true;
                }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        bool handled = false;
        form_.Guarded([&] { handled = form_.Edit1KeyDown(key->key(), key->modifiers()); });
        return handled;
    }

private:
    TForm1 &form_;
};

// The line is name's speech: it begins "<name> says:" (a name in another
// case is the same player's: lobby names are spelt as each user typed them).
bool SpokenBy(const QString &line, const QString &name) {
    return !name.isEmpty() && line.startsWith(name, Qt::CaseInsensitive) &&
           QStringView(line).mid(name.size()).startsWith(u" says:");
}

} // namespace

void TForm1::AddChatLine(const QString &text, const QString &lineType) {
    // What the pane shows a saved game holds back: no control character,
    // no line longer than the pane keeps.
    const QString line = ChatPaneLine(text);
    // The newest line stays in view unless the reader has scrolled up.
    QScrollBar *bar = reChat->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    const auto follow = qScopeGuard([bar, following] {
        if (following)
            bar->setValue(bar->maximum());
    });
    QTextCursor cursor(reChat->document());
    cursor.movePosition(QTextCursor::End);
    if (!reChat->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    const int start = cursor.position();
    // Plain text only: a peer's chat must never be read as markup.
    cursor.insertText(line, QTextCharFormat());

    const auto colourRange = [&](int from, int length, const QTextCharFormat &format) {
        if (length <= 0)
            return;
        QTextCursor range(reChat->document());
        range.setPosition(from);
        range.setPosition(from + length, QTextCursor::KeepAnchor);
        range.mergeCharFormat(format);
    };

    if (lineType == "Chat") {
        // The speaker's name, at the head of the line, in its seat's colour.
        int n = 0;
        QColor colour;
        if (const QString name0 = Player.value(0).Name; SpokenBy(line, name0)) {
            n = int(name0.size());
            colour = player0Colour;
        } else if (const QString name1 = Player.value(1).Name; SpokenBy(line, name1)) {
            n = int(name1.size());
            colour = player1Colour;
        } else {
            return;
        }
        colourRange(start, n, coloured(colour));
        colourRange(start + n, int(line.size()) - n, coloured(Qt::white));
        return;
    }
    for (const TLineColour &c : lineColours)
        if (lineType == QLatin1String(c.kind)) {
            colourRange(start, int(line.size()), coloured(c.colour, c.italic));
            return;
        }
    colourRange(start, int(line.size()), coloured(Qt::white));
}

void TForm1::FoldChatLine(const QString &fold, const QString &text) {
    const QString line = ChatPaneLine(text);
    auto it = ChatFolds.find(fold);
    if (it != ChatFolds.end()) {
        QTextCursor at = it->first;
        // Still there, and still its own words (the pane may have dropped it).
        if (!at.isNull() && at.block().isValid() && at.block().text() == it->second) {
            at.movePosition(QTextCursor::StartOfBlock);
            at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            at.insertText(line, coloured(lineColours[3].colour));
            // Kept at the line's start, where lines added after it do not move it.
            at.movePosition(QTextCursor::StartOfBlock);
            at.setKeepPositionOnInsert(true);
            *it = {at, line};
            return;
        }
    }
    AddChatLine(line, "Status");
    QTextCursor at(reChat->document());
    at.movePosition(QTextCursor::End);
    at.movePosition(QTextCursor::StartOfBlock);
    at.setKeepPositionOnInsert(true);
    ChatFolds.insert(fold, {at, line});
}

void TForm1::EndChatFold(const QString &fold) {
    ChatFolds.remove(fold);
}

void TForm1::SetUpChatInput() {
    Edit1->installEventFilter(new TChatInputFilter(*this));
    // The newest line stays whole in view while the reader follows the end.
    FollowEnd(reChat->verticalScrollBar());
}

bool TForm1::Edit1KeyDown(int key, Qt::KeyboardModifiers shift) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    const QString text = Edit1->text();
    const QString name = Player.value(PlayerNumber).Name;
    AddChatLine(name + " says: " + text, "Chat");
    SendData(SaysCommand(name, text));
    Edit1->clear();
    return true;
}

void TForm1::ReceiveChat(const QStringList &F) {
    QString kind = Field(F, 1);
    QString line = UnescapeChat(Field(F, 2));
    // What the other table says is said in its player's name: a line that
    // reads as somebody's speech is the other player's, and one that does
    // not name it first is given its name. Before that name is known, only
    // this player's own speech needs telling apart.
    const QString own = Player.value(PlayerNumber).Name, other = Player.value(OpponentNumber).Name;
    if (SpokenBy(line, own) || SpokenBy(line, other))
        kind = QStringLiteral("Chat");
    if (kind == "Chat" && (other.isEmpty() ? SpokenBy(line, own) : !SpokenBy(line, other)))
        line = PeerName() + " says: " + line;
    AddChatLine(line, kind);
}
