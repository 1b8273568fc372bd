// Questions the other table causes, shown one at a time outside the receive
// path, and the folded line for commands this table refused. A peer that
// floods a question or a malformed command gets one box and one line, never
// a box per command.
#include "GameLinkWatch.h"
#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/Prompts.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

bool TForm1::PeerQuestionAsked(const QString &kind) const {
    if (PeerQuestionShowing && OpenPeerQuestion.Kind == kind)
        return true;
    for (const TPeerQuestion &q : PeerQuestions)
        if (q.Kind == kind)
            return true;
    return false;
}

bool TForm1::PeerQuestionDeclinedLately(const QString &kind) const {
    const auto at = PeerQuestionDeclined.constFind(kind);
    return at != PeerQuestionDeclined.cend() && at->isValid() && at->elapsed() < PeerQuestionQuietMs;
}

bool TForm1::PeerQuestionRefused(const QString &kind, const QString &line) {
    if (PeerQuestionAsked(kind)) {
        RefusedCommand(line + ": the first one is still asked.");
        return true;
    }
    // Else a table that repeats it at once keeps a box in front of the
    // player after every answer.
    if (PeerQuestionDeclinedLately(kind)) {
        RefusedCommand(line + ": you said no to it a moment ago.");
        return true;
    }
    return false;
}

void TForm1::AskPeerQuestion(const QString &kind, const QString &caption, const QString &text,
                             std::function<void(bool yes)> answered) {
    if (PeerQuestionAsked(kind))
        return;
    PeerQuestions.append({kind, caption, text, std::move(answered), seatSerial()});
    PostPeerQuestion();
}

quint32 TForm1::seatSerial() const {
    return LinkWatch ? LinkWatch->SeatSerial() : 0;
}

bool TForm1::stalePeerQuestion(const TPeerQuestion &q) {
    if (q.Serial == seatSerial())
        return false;
    AddChatLine("\"" + q.Caption + "\" is not asked any more: the link it came on was lost.", "Status");
    return true;
}

void TForm1::DropStalePeerQuestions() {
    QList<TPeerQuestion> waiting;
    for (TPeerQuestion &q : PeerQuestions)
        if (!stalePeerQuestion(q))
            waiting.append(std::move(q));
    PeerQuestions = std::move(waiting);
    if (PeerQuestionShowing && stalePeerQuestion(OpenPeerQuestion))
        ClosePeerQuestion(OpenPeerQuestion.Kind);
}

void TForm1::ClosePeerQuestion(const QString &kind) {
    PeerQuestions.removeIf([&kind](const TPeerQuestion &q) { return q.Kind == kind; });
    if (!PeerQuestionShowing || OpenPeerQuestion.Kind != kind)
        return;
    const int number = OpenPeerQuestionNumber;
    PeerQuestionShowing = false;
    OpenPeerQuestion = {};
    OpenPeerQuestionNumber = 0;
    App.Prompts.CloseYesNo(number);
    PostPeerQuestion();
}

void TForm1::ClearPeerQuestions() {
    PeerQuestions.clear();
    PeerQuestionDeclined.clear();
    if (PeerQuestionShowing)
        ClosePeerQuestion(OpenPeerQuestion.Kind);
    RefusalCount = 0;
    RefusalMark = QTextCursor();
    RefusalText.clear();
}

void TForm1::PostPeerQuestion() {
    if (PeerQuestionPosted || PeerQuestions.isEmpty())
        return;
    PeerQuestionPosted = true;
    // From the event loop, never from inside a received command's handler.
    QTimer::singleShot(0, this, [this] {
        PeerQuestionPosted = false;
        ShowNextPeerQuestion();
    });
}

void TForm1::ShowNextPeerQuestion() {
    // The dispatcher posts again when it is done.
    if (Dispatching() || PeerQuestionShowing || PeerQuestions.isEmpty() || Destroyed)
        return;
    OpenPeerQuestion = PeerQuestions.takeFirst();
    PeerQuestionShowing = true;
    // An answer is taken only for the question it was asked with; it may
    // come back before OpenYesNo returns.
    const int serial = ++PeerQuestionSerial;
    OpenPeerQuestionNumber = 0;
    QPointer<TForm1> self(this);
    const int number = App.Prompts.OpenYesNo(
        this, OpenPeerQuestion.Caption, OpenPeerQuestion.Text, [self, serial](TPrompts::Answer a) {
            if (!self || !self->PeerQuestionShowing || self->PeerQuestionSerial != serial)
                return;
            TForm1 &f = *self;
            const std::function<void(bool)> answered = std::move(f.OpenPeerQuestion.Answered);
            const quint32 asked = f.OpenPeerQuestion.Serial;
            const bool yes = a == TPrompts::Answer::Yes;
            if (!yes)
                f.PeerQuestionDeclined[f.OpenPeerQuestion.Kind].start();
            f.PeerQuestionShowing = false;
            f.OpenPeerQuestion = {};
            f.OpenPeerQuestionNumber = 0;
            // A box answered while a handler lets events run waits for the
            // handler to finish.
            const auto run = [self, answered, yes, asked] {
                if (!self)
                    return;
                // An answer to a table that is no longer on the link goes nowhere.
                if (answered && asked == self->seatSerial())
                    self->Guarded([&] { answered(yes); });
                else if (answered)
                    self->AddChatLine("Your answer was not acted on: the link the question came on was lost.",
                                      "Status");
                self->PostPeerQuestion();
            };
            if (f.Dispatching())
                QTimer::singleShot(0, &f, run);
            else
                run();
        });
    if (PeerQuestionShowing && PeerQuestionSerial == serial)
        OpenPeerQuestionNumber = number;
}

QString TForm1::PeerName() const {
    const QString name = Player.value(OpponentNumber).Name;
    return name.isEmpty() ? QStringLiteral("the other player") : name;
}

void TForm1::RefusedCommand(const QString &line) {
    FoldedRefusal(line, "Status");
}

void TForm1::FoldedRefusal(const QString &line, const QString &kind) {
    QTextDocument *doc = reChat->document();
    const bool folding = RefusalCount > 0 && RefusalClock.isValid() && RefusalClock.elapsed() < RefusalFoldMs &&
                         !RefusalMark.isNull() && RefusalMark.document() == doc &&
                         RefusalMark.block().text() == RefusalText;
    RefusalClock.start();
    if (!folding) {
        RefusalCount = 1;
        AddChatLine(line, kind);
        RefusalText = ChatPaneLine(line);
        RefusalMark = QTextCursor(doc->lastBlock());
        return;
    }
    ++RefusalCount;
    // The counting line replaces the last one and stands at the foot of the
    // pane, where the reader looks.
    const QTextBlock old = RefusalMark.block();
    QTextCursor cut(old);
    cut.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    if (old.next().isValid())
        cut.deleteChar();
    else if (old.previous().isValid())
        cut.deletePreviousChar();
    RefusalText = "Ignored " + QString::number(RefusalCount) + " malformed commands from " + PeerName() + ".";
    AddChatLine(RefusalText, "Status");
    RefusalMark = QTextCursor(doc->lastBlock());
}

void TForm1::TellUser(const QString &text) {
    if (Dispatching())
        AddChatLine(text, "Status");
    else
        App.Prompts.ShowMessage(this, text);
}
