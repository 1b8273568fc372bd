// TForm1: the advanced search's filter rows, search as you type, the search
// itself, "All", and the simple search panel.
#include "DatabaseList.h"
#include "DeckBuilderWindow.h"
#include "deckbuilder/Search.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace quillmarch {

namespace {

constexpr int RowHeight = 23;
constexpr int RowGap = 2;
constexpr int SearchDelayMs = 700;
// No user can type it, so the first tick never takes a fresh text as settled.
const QString NothingTypedYet = QStringLiteral("\x01");

// Enter anywhere in the window that does not use it itself presses "Search",
// as a dialog's default button would.
class TDefaultButton : public QObject {
public:
    TDefaultButton(QObject *parent, QPushButton *button) : QObject(parent), button_(button) {}

protected:
    // Installed on the central widget, this sees the key presses its child widgets left unhandled,
    // since Qt passes those up to the parent. Returning true ends the event there; with the button
    // disabled, Enter goes on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button_->isEnabled()) {
                button_->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *button_;
};

void makeTypedValueBox(QComboBox *box) {
    box->clear();
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

} // namespace

// Must run before resetFilterRows, which puts the templates made here at index 0 of the row lists.
// Real rows therefore start at 1, and Button3Click and placeFilterRow read their sizes and places
// from the templates.
void TForm1::createSearchControls() {
    auto *match = new QLabel(QStringLiteral("Match"), sbAdvanced);
    match->setGeometry(8, 2, 36, 20);
    ComboBox3 = new QComboBox(sbAdvanced);
    ComboBox3->addItems({QStringLiteral("all"), QStringLiteral("any")});
    ComboBox3->setGeometry(44, 1, 56, 21);
    auto *following = new QLabel(QStringLiteral("of the following conditions:"), sbAdvanced);
    following->setGeometry(106, 2, 220, 20);

    // The hidden templates whose sizes and places the rows copy.
    ComboBox1 = new QComboBox(sbAdvanced);
    ComboBox1->setGeometry(8, 24, 128, 21);
    ComboBox1->setMaxVisibleItems(15);
    ComboBox2 = new QComboBox(sbAdvanced);
    ComboBox2->addItems({QStringLiteral("contains"), QStringLiteral("is")});
    ComboBox2->setGeometry(0, 24, 96, 21);
    ComboBox4 = new QComboBox(sbAdvanced);
    ComboBox4->setGeometry(0, 24, 130, 21);
    Button2 = new QPushButton(QStringLiteral("-"), sbAdvanced);
    Button2->setGeometry(0, 23, 20, 21);
    Button3 = new QPushButton(QStringLiteral("+"), sbAdvanced);
    Button3->setGeometry(0, 23, 20, 21);
    Button1 = new QPushButton(this);
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox1, ComboBox2, ComboBox4, Button2, Button3, Button1})
        w->hide();

    SearchTimer = new QTimer(this);
    SearchTimer->setInterval(SearchDelayMs);
    connect(SearchTimer, &QTimer::timeout, this, &TForm1::SearchTimerTimer);
    LastQueryTyped = NothingTypedYet;
    connect(bSearch, &QPushButton::clicked, this, &TForm1::bSearchClick);
    centralWidget()->installEventFilter(new TDefaultButton(this, bSearch));

    // The simple panel: four free-text boxes and three pick lists.
    auto *grid = new QGridLayout(sbSimple);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const struct {
        const char *label;
        QComboBox **box;
        bool pick;
    } simple[] = {{"Whole Card:", &cbWholeCard, false}, {"Casting Cost:", &cbCastingCost, false},
                  {"Text Box:", &cbTextBox, false},     {"Card Type:", &cbCardType, false},
                  {"Color:", &cbColor, true},           {"Expansion:", &cbExpansion, true},
                  {"Format:", &cbFormat, true},         {"P/T:", &cbPower, false}};
    for (int i = 0; i < 8; ++i) {
        *simple[i].box = new QComboBox(sbSimple);
        (*simple[i].box)->setEditable(!simple[i].pick);
        (*simple[i].box)->setInsertPolicy(QComboBox::NoInsert);
        grid->addWidget(new QLabel(QString::fromLatin1(simple[i].label), sbSimple), i / 2, (i % 2) * 2);
        grid->addWidget(*simple[i].box, i / 2, (i % 2) * 2 + 1);
    }
}

// The key is the path of the unreadable file. Each new row or search may try the same file again,
// and one message for it is enough.
void TForm1::reportOnce(const QString &key, const QString &message) {
    if (reported_.contains(key))
        return;
    reported_.insert(key);
    report(message);
}

// A negative dy gives room back. FilterModifier sums what the rows have taken, so resetFilterRows
// can undo it in one step: eight rows took 3 * 23 = 69 pixels, and it passes -69.
void TForm1::growForFilterRows(int dy) {
    Layout.FilterModifier += dy;
    Layout.Height += dy;
    quillmarch::FormResize(Layout);
    applyLayout();
}

// Drops the real rows and starts over with one fresh row for the current game. The timer stops
// first, so that text typed for the earlier game does not set off a search.
void TForm1::resetFilterRows() {
    SearchTimer->stop();
    for (int i = FieldList.size() - 1; i >= 1; --i) {
        for (QWidget *w : std::initializer_list<QWidget *>{FieldList[i], FilterList[i], EditList[i], AddList[i]})
            delete w;
    }
    for (int i = SubList.size() - 1; i >= 1; --i)
        SubList[i]->deleteLater();
    FieldList = {ComboBox1};
    FilterList = {ComboBox2};
    EditList = {ComboBox4};
    SubList = {Button2};
    AddList = {Button3};
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    // The window gives back what the earlier game's rows took.
    if (Layout.FilterModifier)
        growForFilterRows(-Layout.FilterModifier);
    Button3Click();
}

// With the template sizes, x runs 8, 138 and 236 for the boxes, 368 for minus and 390 for plus.
// Row 3 has its boxes at 24 + 2 * 23 = 70 and its buttons at 3 * 23 = 69.
void TForm1::placeFilterRow(int row) {
    const int top = ComboBox1->y() + (row - 1) * RowHeight;
    int x = ComboBox1->x();
    for (QWidget *box : std::initializer_list<QWidget *>{FieldList[row], FilterList[row], EditList[row]}) {
        box->move(x, top);
        x += box->width() + RowGap;
    }
    SubList[row]->move(x, RowHeight * row);
    x += SubList[row]->width() + RowGap;
    AddList[row]->move(x, RowHeight * row);
}

// Appends a row at the end, whichever plus was pressed. The value box is prepared before its
// signal is connected, so building a row does not start the search timer.
void TForm1::Button3Click() {
    const int row = FieldList.size();

    auto *value = new QComboBox(sbAdvanced);
    makeTypedValueBox(value);
    value->resize(ComboBox4->size());
    connect(value, &QComboBox::currentTextChanged, this, &TForm1::ComboBox4Change);

    auto *op = new QComboBox(sbAdvanced);
    for (int i = 0; i < ComboBox2->count(); ++i)
        op->addItem(ComboBox2->itemText(i));
    op->setCurrentIndex(0);
    op->resize(ComboBox2->size());

    auto *field = new QComboBox(sbAdvanced);
    QStringList fields;
    QString error;
    const QString list = FiltersListFile(EditorFolder(DataFolder, GameName));
    // Without the list the rows offer no field; the game still loads.
    if (!ReadFilterFile(list, fields, &error))
        reportOnce(list, error);
    field->addItems(fields);
    field->setCurrentIndex(fields.isEmpty() ? -1 : 0);
    field->resize(ComboBox1->size());
    field->setMaxVisibleItems(ComboBox1->maxVisibleItems());
    // The row is looked up when a field is picked, because removing an earlier row shifts the
    // numbers. The activated signal comes from the user's choice, not from setting the index in
    // code.
    connect(field, &QComboBox::activated, this, [this, field] { ComboBox1Select(FieldList.indexOf(field)); });

    auto *sub = new QPushButton(QStringLiteral("-"), sbAdvanced);
    sub->resize(Button2->size());
    connect(sub, &QPushButton::clicked, this, [this, sub] { Button2Click(sub); });
    auto *add = new QPushButton(QStringLiteral("+"), sbAdvanced);
    add->resize(Button3->size());
    connect(add, &QPushButton::clicked, this, &TForm1::Button3Click);

    FieldList.append(field);
    FilterList.append(op);
    EditList.append(value);
    SubList.append(sub);
    AddList.append(add);
    placeFilterRow(row);
    for (QWidget *w : std::initializer_list<QWidget *>{field, op, value, sub, add})
        w->show();
    // Five rows use the normal height; the sixth and each later one take 23 pixels more, which
    // Button2Click gives back.
    if (row >= 6)
        growForFilterRows(RowHeight);

    for (QGroupBox *group : {GroupBox1, GroupBox2})
        for (QPushButton *b : group->findChildren<QPushButton *>())
            b->setFont(Button1->font());
    for (QPushButton *b : {bAll, bSearch})
        b->setFont(Button1->font());
}

void TForm1::Button2Click(QPushButton *sender) {
    const int r = SubList.indexOf(sender);
    // indexOf gives -1 for a button already taken out, and 0 is the hidden template; neither is a
    // row to remove.
    if (r < 1)
        return;
    // Size 2 means the template and one real row. That last row is cleared instead of removed, so
    // a plus button stays to add more.
    if (FieldList.size() == 2) {
        FieldList[1]->setCurrentIndex(FieldList[1]->count() ? 0 : -1);
        FilterList[1]->setCurrentIndex(FilterList[1]->count() ? 0 : -1);
        QComboBox *value = EditList[1];
        value->setCurrentIndex(value->count() ? 0 : -1);
        value->setEditText(QString());
        ComboBox1Select(1);
        bSearchClick();
        return;
    }
    delete FieldList.takeAt(r);
    delete FilterList.takeAt(r);
    delete EditList.takeAt(r);
    delete AddList.takeAt(r);
    // The clicked button is still running its own click handler: it leaves
    // its row now and goes once the handler has returned. Taking it out at
    // once keeps a second click before then from removing the wrong row.
    SubList.takeAt(r);
    sender->hide();
    sender->deleteLater();
    for (int i = r; i < FieldList.size(); ++i)
        placeFilterRow(i);
    // The list is already one shorter here. Going from six rows to five leaves size 6, and 6 - 1 =
    // 5 gives the sixth row's pixels back; from five to four the height stays.
    if (FieldList.size() - 1 >= 5)
        growForFilterRows(-RowHeight);
    // Queued, so the search over the remaining rows starts from the event loop after this click
    // handler has returned.
    QMetaObject::invokeMethod(this, &TForm1::DeleteSub, Qt::QueuedConnection);
}

void TForm1::DeleteSub() {
    bSearchClick();
}

// Fits the value and operator boxes to the chosen field, then searches. The value box's signals
// stay blocked to the end, since refilling it would otherwise start the typing timer on top of
// this search.
void TForm1::ComboBox1Select(int row) {
    if (row < 1 || row >= FieldList.size())
        return;
    const QString editor = EditorFolder(DataFolder, GameName);
    const QString field = FieldList[row]->currentText();
    QComboBox *value = EditList[row];
    QStringList lines;
    const QSignalBlocker block(value);
    // A readable value file makes the box a pick list; otherwise the user types. A missing file is
    // an ordinary case here, so no error is asked for.
    if (ReadFilterFile(FieldsFile(editor, field), lines, nullptr)) {
        value->setEditable(false);
        value->clear();
        value->addItems(lines);
        value->setCurrentIndex(lines.isEmpty() ? -1 : 0);
    } else {
        makeTypedValueBox(value);
    }
    if (ReadFilterFile(OperatorsFile(editor, field), lines, nullptr)) {
        FilterList[row]->clear();
        FilterList[row]->addItems(lines);
        FilterList[row]->setCurrentIndex(lines.isEmpty() ? -1 : 0);
    }
    bSearchClick();
}

void TForm1::ComboBox4Change(const QString &text) {
    QueryTyped = text;
    // A running timer keeps its rhythm.
    if (!SearchTimer->isActive())
        SearchTimer->start();
}

// Searches once a tick finds the text unchanged since the tick before. With "el" typed at 0 ms and
// "elf" at 600, the tick at 700 notes "elf" and the one at 1400 searches.
void TForm1::SearchTimerTimer() {
    if (QueryTyped == LastQueryTyped) {
        SearchTimer->stop();
        bSearchClick();
    } else {
        LastQueryTyped = QueryTyped;
    }
}

// Turns the rows into conditions and lists the names of the matching cards. A typed value is its
// own single text; a picked one stands for the lines of its query file, and an empty picked one
// adds no text.
void TForm1::bSearchClick() {
    ++SearchCount;
    QList<TSearchRow> rows;
    bool failed = false;
    if (!sbAdvanced->isHidden()) {
        const QString editor = EditorFolder(DataFolder, GameName);
        for (int i = 1; i < FieldList.size(); ++i) {
            TSearchRow row{FieldList[i]->currentText(), FilterList[i]->currentText(), EditList[i]->currentText(), {}};
            if (EditList[i]->isEditable()) {
                row.Texts.append(row.Value.toUtf8());
            } else if (!row.Value.isEmpty()) {
                QStringList lines;
                QString error;
                const QString query = QueryFile(editor, row.Field, row.Value);
                if (!ReadFilterFile(query, lines, &error)) {
                    // The loop goes on after a failure, so one search reports each unreadable
                    // query file.
                    reportOnce(query, error);
                    failed = true;
                }
                for (const QString &line : lines)
                    row.Texts.append(line.toUtf8());
            }
            rows.append(row);
        }
    }
    QList<QByteArray> names;
    // In simple mode, or when a picked value's query file is missing, the
    // list is left empty.
    if (!sbAdvanced->isHidden() && !failed)
        for (qsizetype c : Search(Columns, GameName, rows, ComboBox3->currentText() == QLatin1String("any")))
            names.append(Columns.cName.at(c));
    // Counted before the move, after which the size of names can't be relied on.
    const qsizetype found = names.size();
    listModel_->SetFound(std::move(names));
    lbDatabase->setText(QStringLiteral("Total: %1").arg(found));
}

// Reads the three pick lists anew each time, so they follow the game chosen meanwhile, with "All"
// first and selected. No search runs here.
void TForm1::mSimpleClick() {
    mSimple->setChecked(true);
    mAdvanced->setChecked(false);
    sbSimple->show();
    sbAdvanced->hide();
    const QString editor = EditorFolder(DataFolder, GameName);
    const struct {
        QComboBox *box;
        const char *field;
    } lists[] = {{cbColor, "Card Color"}, {cbExpansion, "Card Set"}, {cbFormat, "Format"}};
    for (const auto &l : lists) {
        QStringList lines;
        QString error;
        const QString file = FieldsFile(editor, QString::fromLatin1(l.field));
        if (!ReadFilterFile(file, lines, &error))
            reportOnce(file, error);
        l.box->clear();
        l.box->addItem(QStringLiteral("All"));
        l.box->addItems(lines);
        l.box->setCurrentIndex(0);
    }
}

// Only swaps the panels: the filter rows keep their contents, and the card list waits for the next
// search.
void TForm1::mAdvancedClick() {
    mAdvanced->setChecked(true);
    mSimple->setChecked(false);
    sbSimple->hide();
    sbAdvanced->show();
}

} // namespace quillmarch
