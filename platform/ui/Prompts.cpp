/*
 * Puts questions, messages and file dialogs to the user through Qt's standard boxes or, in the
 * scripted subclass, answers them from lists and records them. The plain questions return their
 * answer. OpenYesNo hands it to a callback and returns a number, with which CloseYesNo can
 * withdraw the question. Both classes count these numbers up in NextQuestion, so they start at 1.
 * RunGuarded leads a handler's exceptions into ReportError.
 */
#include "Prompts.h"

#include "platform/Compat.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <exception>

// The text in value is what the field starts with. It is replaced only on OK, so a cancel keeps
// the caller's text, and an accepted answer may be empty.
bool TPrompts::InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

void TPrompts::ShowMessage(QWidget *parent, const QString &text) {
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

// Yes needs a press on the Yes button; whatever else ends the box counts as No.
TPrompts::Answer TPrompts::AskYesNo(QWidget *parent, const QString &caption, const QString &text) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

int TPrompts::OpenYesNo(QWidget *parent, const QString &caption, const QString &text,
                        std::function<void(Answer)> answered) {
    // Made on the heap because the call returns while the box is still open; the box deletes
    // itself when it closes.
    auto *box = new QMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    const int number = ++NextQuestion;
    openBoxes_.insert(number, box);
    // The entry goes before the callback runs, so calling CloseYesNo with this number from inside
    // the callback does nothing. The prompts object is captured and must outlive its open boxes.
    QObject::connect(box, &QMessageBox::finished, box, [this, number, answered = std::move(answered)](int result) {
        openBoxes_.remove(number);
        if (answered)
            answered(result == QMessageBox::Yes ? Answer::Yes : Answer::No);
    });
    // Window-modal, shown without a loop of its own: events (a peer's
    // commands among them) go on being handled while it is open.
    box->open();
    return number;
}

void TPrompts::CloseYesNo(int question) {
    // An unknown number gives a null pointer, and so does a box that was already destroyed, for
    // instance along with its parent.
    const QPointer<QMessageBox> box = openBoxes_.take(question);
    if (!box)
        return;
    // Disconnected before the box is put away, so that answered cannot run for a withdrawn
    // question.
    QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
    box->hide();
    box->deleteLater();
}

TPrompts::Answer TPrompts::AskSaveChanges(QWidget *parent, const QString &caption, const QString &text) {
    switch (QMessageBox::question(parent, caption, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Save)) {
    case QMessageBox::Save:
        return Answer::Yes;
    case QMessageBox::Discard:
        return Answer::No;
    // Escape and the window's close button end here too, as the Cancel button does.
    default:
        return Answer::Cancel;
    }
}

TPrompts::Answer TPrompts::AskChoice(QWidget *parent, const QString &caption, const QString &text, const QString &first,
                                     const QString &second) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton *firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton *secondButton = box.addButton(second, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(firstButton);
    box.exec();
    // The buttons added by text have no standard button value, so the choice is read from
    // clickedButton and not from what exec returns.
    if (box.clickedButton() == firstButton)
        return Answer::Yes;
    return box.clickedButton() == secondButton ? Answer::No : Answer::Cancel;
}

// A cancelled dialog gives an empty string, here and in the two file functions below.
QString TPrompts::OpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString TPrompts::SaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
    // The callers ask before replacing a file, so the dialog does not.
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString TPrompts::FolderName(QWidget *parent, const QString &caption, const QString &folder) {
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void TPrompts::ReportError(QWidget *parent, const QString &message) {
    QMessageBox::critical(parent, QCoreApplication::applicationName(), message);
}

bool TPrompts::OpenUrl(const QString &url) {
    return QDesktopServices::openUrl(QUrl(url));
}

// The catch for EConvertError stands first, so that its text comes from Message(). What the
// handler did before it threw stays done.
void RunGuarded(TPrompts &prompts, QWidget *parent, const std::function<void()> &handler) {
    try {
        handler();
    } catch (const EConvertError &e) {
        prompts.ReportError(parent, e.Message());
    } catch (const std::exception &e) {
        prompts.ReportError(parent, QString::fromUtf8(e.what()));
    }
}

// Called before the prompt is recorded or an answer is taken, so OnPrompt sees the lists as they
// were and can still add the answer for this prompt.
void TScriptedPrompts::opening(const QString &what) const {
    if (OnPrompt)
        OnPrompt(what);
}

bool TScriptedPrompts::InputQuery(QWidget *, const QString &caption, const QString &, QString &value) {
    opening(caption);
    Questions.append(caption);
    // An empty list counts as a cancel here, where the yes/no questions fall back to Yes.
    if (InputAnswers.isEmpty())
        return false;
    const QString answer = InputAnswers.takeFirst();
    if (answer == QStringLiteral("\x1b"))
        return false;
    value = answer;
    return true;
}

void TScriptedPrompts::ShowMessage(QWidget *, const QString &text) {
    opening(text);
    Messages.append(text);
}

TPrompts::Answer TScriptedPrompts::AskYesNo(QWidget *, const QString &caption, const QString &text) {
    opening(caption);
    Questions.append(caption);
    QuestionTexts.append(text);
    return YesNoAnswers.isEmpty() ? Answer::Yes : YesNoAnswers.takeFirst();
}

int TScriptedPrompts::OpenYesNo(QWidget *, const QString &caption, const QString &text,
                                std::function<void(Answer)> answered) {
    opening(caption);
    Questions.append(caption);
    QuestionTexts.append(text);
    const int number = ++NextQuestion;
    // A held question keeps its callback until AnswerOpenQuestion or CloseYesNo takes it out of
    // the list. Otherwise the callback runs inside this call, before the caller has the number.
    if (HoldQuestions) {
        OpenQuestions.append({number, caption, text, std::move(answered)});
        return number;
    }
    const Answer answer = YesNoAnswers.isEmpty() ? Answer::Yes : YesNoAnswers.takeFirst();
    if (answered)
        answered(answer);
    return number;
}

// Yes stands for Save, so an empty YesNoAnswers saves; a test of Cancel has to queue
// Answer::Cancel.
TPrompts::Answer TScriptedPrompts::AskSaveChanges(QWidget *parent, const QString &caption, const QString &text) {
    return AskYesNo(parent, caption, text);
}

TPrompts::Answer TScriptedPrompts::AskChoice(QWidget *parent, const QString &caption, const QString &text,
                                             const QString &, const QString &) {
    return AskYesNo(parent, caption, text);
}

void TScriptedPrompts::CloseYesNo(int question) {
    OpenQuestions.removeIf([question](const TOpenQuestion &q) { return q.Number == question; });
}

bool TScriptedPrompts::AnswerOpenQuestion(Answer answer) {
    if (OpenQuestions.isEmpty())
        return false;
    // Taken out of the list before the callback runs, so the callback can itself open or close
    // held questions.
    const TOpenQuestion question = OpenQuestions.takeFirst();
    if (question.Answered)
        question.Answered(answer);
    return true;
}

// Running out of answers looks like a cancelled dialog.
QString TScriptedPrompts::nextFile() {
    return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
}

QString TScriptedPrompts::OpenFileName(QWidget *, const QString &caption, const QString &folder, const QString &) {
    opening(caption);
    FileStarts.append(folder);
    return nextFile();
}

QString TScriptedPrompts::SaveFileName(QWidget *, const QString &caption, const QString &folder, const QString &) {
    opening(caption);
    FileStarts.append(folder);
    return nextFile();
}

QString TScriptedPrompts::FolderName(QWidget *, const QString &caption, const QString &folder) {
    opening(caption);
    FileStarts.append(folder);
    return nextFile();
}

void TScriptedPrompts::ReportError(QWidget *, const QString &message) {
    opening(message);
    Errors.append(message);
}

// Recorded even when BrowserPresent is false. This is no prompt, so OnPrompt does not run.
bool TScriptedPrompts::OpenUrl(const QString &url) {
    OpenedUrls.append(url);
    return BrowserPresent;
}
