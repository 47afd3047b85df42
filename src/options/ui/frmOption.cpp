/*
 * Runs the options dialog: six pages whose setting controls are bound to the fields of one option
 * set, options_, so an edit reaches the set at once. The controls may be made in the constructor
 * or put off until the dialog is first shown or ensureControls() is called. Until then
 * setOptions() limits the values itself and SetPlgin() keeps the plug-in's text waiting.
 * buildControls() makes the pages, hands over the waiting text, connects the signals and then
 * applies the rules that enable or hide dependent controls. File, folder and colour pickers write
 * through their controls; the date picker writes its field directly.
 */
#include "options/ui/frmOption.h"

#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/Units.h"
#include "common/ui/TaskBar.h"
#include "options/OptionLists.h"
#include "options/PickerFilters.h"
#include "options/SettingDescriptors.h"
#include "options/ui/ColourButton.h"
#include "options/ui/WrapButtons.h"
#include "panel/ui/Z_Degit.h"
#include "reslib/TicketPlugin.h"
#include "reslib/ui/QVP4Res.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSize>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velodna {

namespace {

constexpr int kWidthTwips = 9570;
constexpr int kHeightTwips = 5610;
// The ticket page's property list holds up to ten lines (the plug-in's
// abilities) and shows them all, and the remarks box beside it as many: the
// dialog is that much taller than its layout of 5610 twips.
constexpr int kPluginLines = 10;
// The height, in pixels, that the 5610-twip layout already contains for the two plug-in boxes; the
// constructor takes it off again when it adds their real height.
constexpr int kPluginBoxLayoutHeight = 64;

// Used for the dialog's fixed height and for the two boxes on the ticket page. Both calls must
// pass the same font, or the boxes no longer match the room made for them.
int pluginBoxHeight(const QFont& font)
{
    // A list row is the face's height and a pixel above and below it; the
    // frame takes a pixel each side.
    return kPluginLines * (QFontMetrics(font).height() + 2) + 4;
}

QLabel* makeLabel(const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text);
    // Plain text keeps anything that looks like markup literal. A buddy also takes the caption as
    // its accessible name, replacing the name it was made with.
    l->setTextFormat(Qt::PlainText);
    l->setAccessibleName(text);
    if (buddy) {
        l->setBuddy(buddy);
        buddy->setAccessibleName(text);
    }
    return l;
}

QLabel* makeNote(const QString& text)
{
    QLabel* l = makeLabel(text);
    l->setWordWrap(true);
    return l;
}

QPushButton* makeButton(const QString& text)
{
    auto* b = new QPushButton(text);
    b->setAccessibleName(text);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever one has the
    // focus. With that off, Enter is left to the OK button, which buildControls() makes the
    // default.
    b->setAutoDefault(false);
    return b;
}

// The "..." picker beside a path; it says which path it picks.
QPushButton* makePicker(const QString& forWhat)
{
    QPushButton* b = makeButton(QStringLiteral("..."));
    b->setAccessibleDescription(forWhat);
    b->setFixedWidth(28);
    return b;
}

// The controls below each hold one option field: they are bound to it as
// they are made, so none can be left out of the option set.

QLineEdit* makeText(const QString& label, QString& field, OptionBinder& binder)
{
    auto* t = new QLineEdit;
    t->setAccessibleName(label);
    // Set before binding, so that the first text shown already obeys the limit; push() later cuts
    // the field to this same maxLength().
    t->setMaxLength(kOptionTextMaxLength);
    binder.bind(t, field);
    return t;
}

QCheckBox* makeCheck(const QString& text, qint16& field, OptionBinder& binder)
{
    auto* c = new QCheckBox(text);
    c->setAccessibleName(text);
    binder.bind(c, field);
    return c;
}

QRadioButton* makeRadio(const QString& text, bool& field, OptionBinder& binder, bool wrap = false)
{
    // The wrapping button suits captions longer than the dialog is wide; a plain radio button
    // draws its caption on one line.
    QRadioButton* r = wrap ? new WrapRadioButton(text) : new QRadioButton(text);
    r->setAccessibleName(text);
    binder.bind(r, field);
    return r;
}

// The list is filled before it is bound, so the field's index is shown (and
// -1 stays -1) rather than the first entry a filled list selects by itself.
QComboBox* makeCombo(const QString& label, const QStringList& entries, qint16& field, OptionBinder& binder)
{
    auto* c = new QComboBox;
    c->setAccessibleName(label);
    c->setMaxVisibleItems(20);
    c->addItems(entries);
    binder.bind(c, field);
    return c;
}

ColourButton* makeColour(const QString& label, Colour& field, OptionBinder& binder)
{
    auto* c = new ColourButton;
    c->setAccessibleName(label);
    c->setAutoDefault(false);
    binder.bind(c, field);
    return c;
}

QGroupBox* makeFrame(const QString& title)
{
    auto* g = new QGroupBox(title);
    g->setAccessibleName(title);
    return g;
}

QButtonGroup* group(QObject* owner, std::initializer_list<QAbstractButton*> members)
{
    // Without a group, Qt makes option buttons exclusive among all those with the same parent. An
    // explicit group keeps each set separate wherever the layouts put its members. The owner
    // deletes the group.
    auto* g = new QButtonGroup(owner);
    g->setExclusive(true);
    for (QAbstractButton* b : members)
        g->addButton(b);
    return g;
}

template <typename Layout> Layout* tight(Layout* l, int margin = 6, int spacing = 4)
{
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

} // namespace

void LateControlBase::make() const
{
    // Asking for one late control makes all of them, since the pages are built in one go; once
    // they exist the call does nothing.
    owner_->ensureControls();
}

frmOption::frmOption(QWidget* parent, Controls when)
    // A tool window with a title bar and no buttons: no close box, and kept
    // out of the task bar (a utility window, transient for the program).
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The desktop call and the two message boxes are kept as functions and called through these
    // members, so they can be exchanged without touching the handlers. The boxes run modally: the
    // handler that raised one continues only after it is dismissed.
    openFolder = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
    showMessage = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok, this);
        box.exec();
    };
    showCritical = [this](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
        box.exec();
    };
    setWindowTitle(QStringLiteral("オプション"));
    setAccessibleName(windowTitle());
    // The pages are laid out for one face and size; following the desktop's
    // font would push controls off a dialog that cannot grow.
    QFont f;
    f.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    f.setPixelSize(12);
    setFont(f);
    // The size is fixed, so the extra room for the plug-in boxes has to be counted here. With a
    // line height of 12 the boxes need 10 * (12 + 2) + 4 = 144 pixels, and the dialog becomes 144
    // - 64 = 80 pixels taller than its layout.
    setFixedSize(twipsToPx(kWidthTwips),
                 twipsToPx(kHeightTwips) + pluginBoxHeight(f) - kPluginBoxLayoutHeight);
    // The fixed date's field starts at today; its caption is bound to it on
    // the ticket page.
    options_.Label10 = clock().currentDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
    // Comes last because the controls take over the dialog's font and the field values as they
    // stand at this point.
    if (when == Controls::Now)
        buildControls();
}

void frmOption::ensureControls()
{
    if (!controlsBuilt_)
        buildControls();
}

void frmOption::setVisible(bool visible)
{
    // show() and exec() both pass through this virtual function, so the controls exist before the
    // window first appears. Hiding a dialog that has no controls yet does not make them.
    if (visible)
        ensureControls();
    QDialog::setVisible(visible);
}

// Every control is bound to its field as it is made, so the pages show the
// values held at that moment, however long after the dialog was created.
void frmOption::buildControls()
{
    // Set before the work starts, so that a call of ensureControls() from inside the build does
    // not begin a second one.
    controlsBuilt_ = true;
    static const char16_t* const pageButtons[6] = {
        u"運賃データと　放送用データ",
        u"パネルと整理券番号表示",
        u"デジタル部品と情報用数字",
        u"停名の設定",
        u"サウンド",
        u"　　整理券　　　プレビュー",
    };
    static const char16_t* const pageTitles[6] = {
        u"運賃データと放送用データ",
        u"パネルと整理券番号表示",
        u"デジタル部品と情報用数字",
        u"停名の設定",
        u"サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
        u"整理券プレビュー",
    };

    auto* pageButtonGroup = new QButtonGroup(this);
    auto* buttonColumn = tight(new QVBoxLayout, 0, 4);
    pageStack = new QStackedWidget;
    // Button, title, builder and position in pageStack all share the index k. A page that is added
    // or moved must change in each of these arrays alike, or a button will open another button's
    // page.
    const std::function<QWidget*()> builders[6] = {
        [this] { return createFolderPage(); }, [this] { return createPanelPage(); },
        [this] { return createDigitPage(); },  [this] { return createStopNamePage(); },
        [this] { return createSoundPage(); },  [this] { return createTicketPage(); },
    };
    for (int k = 0; k < 6; ++k) {
        Option1[k] = new PageButton(QString::fromUtf16(pageButtons[k]));
        Option1[k]->setAccessibleName(Option1[k]->text());
        Option1[k]->setAutoDefault(false);
        Option1[k]->setFixedWidth(90);
        // The width is fixed at 90 while the height may grow, so the six buttons share the whole
        // height of the column.
        Option1[k]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        pageButtonGroup->addButton(Option1[k], k);
        buttonColumn->addWidget(Option1[k]);

        Frame1[k] = makeFrame(QString::fromUtf16(pageTitles[k]));
        auto* frameLayout = tight(new QVBoxLayout(Frame1[k]), 4, 0);
        frameLayout->addWidget(builders[k]());
        pageStack->addWidget(Frame1[k]);
        // toggled also arrives from the button being switched off, which must not choose a page.
        connect(Option1[k], &QAbstractButton::toggled, this, [this, k](bool on) {
            if (on)
                pageStack->setCurrentIndex(k);
        });
    }

    Command4 = makeButton(QStringLiteral("OK"));
    Command4->setDefault(true);
    Command4->setMinimumWidth(88);
    // Each edit has already written its field, so OK has nothing to collect. Directly connected
    // listeners run while the dialog is still visible; hiding keeps the controls and their values
    // for the next show.
    connect(Command4, &QPushButton::clicked, this, [this] {
        emit okClicked();
        hide();
    });

    auto* grid = tight(new QGridLayout(this), 6, 4);
    grid->addLayout(buttonColumn, 0, 0);
    grid->addWidget(pageStack, 0, 1);
    grid->addWidget(Command4, 1, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    // The texts SetPlgin() read before these boxes existed. Either can be there without the other,
    // so both are tested, and both are cleared once handed over.
    if (!pendingPluginLines_.isEmpty() || !pendingPluginRemarks_.isEmpty()) {
        List1->addItems(pendingPluginLines_);
        txtPlginComment->setPlainText(pendingPluginRemarks_);
        pendingPluginLines_.clear();
        pendingPluginRemarks_.clear();
    }
    // Rules and handlers reach across the pages, so they are connected only when every page
    // exists. The values shown while binding therefore triggered none of them, and the preview
    // colours and enabled states have to be brought up to date by the calls below.
    connectRules();
    connectHandlers();
    showPreviewColours();
    Option1[0]->setChecked(true);
    // Needed even at the start: the stacked widget shows the first page added to it, Frame2[0],
    // until this button's handler switches to Frame2[1].
    Option5[1]->setChecked(true);
    applyEnablingRules();
}

QWidget* frmOption::createFolderPage()
{
    auto* page = new QWidget;
    auto* v = tight(new QVBoxLayout(page), 4, 4);
    static const char16_t* const labels[2] = {u"運賃データ(*.hy3)のあるフォルダー：",
                                              u"放送用データ(*****Tp.csv)のあるフォルダー："};
    static const char16_t* const opens[2] = {u"上記運賃データの場所をエクスプローラで開く",
                                             u"上記放送用データの場所をエクスプローラで開く"};
    for (int k = 0; k < 2; ++k) {
        // The caption becomes the path's accessible name too, and Command10_Click() builds its
        // messages from that name.
        const QString label = QString::fromUtf16(labels[k]);
        Text2[k] = makeText(label, options_.Text2[k], binder_);
        Command3[k] = makePicker(label);
        Command10[k] = makeButton(QString::fromUtf16(opens[k]));
        v->addWidget(makeLabel(label, Text2[k]));
        auto* row = tight(new QHBoxLayout, 0, 4);
        row->addWidget(Text2[k], 1);
        row->addWidget(Command3[k]);
        v->addLayout(row);
        auto* openRow = tight(new QHBoxLayout, 0, 4);
        openRow->addStretch(1);
        openRow->addWidget(Command10[k]);
        v->addLayout(openRow);
        v->addSpacing(12);
    }
    v->addStretch(1);
    return page;
}

QWidget* frmOption::createPanelPage()
{
    auto* page = new QWidget;
    auto* v = tight(new QVBoxLayout(page), 0, 3);

    Check1 = makeCheck(QStringLiteral("整理券番号自動表示機能を使用"), options_.Check1, binder_);
    v->addWidget(Check1);

    Frame3 = new QGroupBox;
    // The frame has no title of its own, so it borrows the caption of the check box that enables
    // it.
    Frame3->setAccessibleName(Check1->text());
    auto* f3 = tight(new QGridLayout(Frame3), 4, 3);
    Label15 = makeNote(QStringLiteral(
        "※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。"));
    f3->addWidget(Label15, 0, 0, 1, 2);
    const QString colourLabel = QStringLiteral("整理券番号のバックライトカラー(文字色)");
    auto* colours = tight(new QHBoxLayout, 0, 4);
    colours->addWidget(makeLabel(colourLabel));
    colours->addStretch(1);
    static const char16_t* const states[3] = {u"OFF：", u"ON1：", u"ON2："};
    for (int k = 0; k < 3; ++k) {
        const QString state = QString::fromUtf16(states[k]);
        // The heading is joined with the state so that the three colour buttons can be told apart
        // by name.
        Command5[k] = makeColour(colourLabel + QLatin1Char(' ') + state, options_.Command5[k], binder_);
        colours->addWidget(makeLabel(state));
        colours->addWidget(Command5[k]);
    }
    f3->addLayout(colours, 1, 0, 1, 2);
    const QString styleLabel = QStringLiteral("整理券番号表示設定");
    // The entries are not written out here but asked for by control name. The number of entries
    // decides which indexes are refused, and it must agree with the count keepAsBound() uses when
    // there are no controls.
    Combo2 = makeCombo(styleLabel, settingListEntries("Combo2"), options_.Combo2, binder_);
    Check2 = makeCheck(QStringLiteral("数字が1桁の番号は頭に0を付け足す"), options_.Check2, binder_);
    auto* styleRow = tight(new QHBoxLayout, 0, 4);
    styleRow->addWidget(makeLabel(styleLabel, Combo2));
    styleRow->addWidget(Combo2);
    styleRow->addSpacing(4);
    styleRow->addWidget(Check2);
    styleRow->addStretch(1);
    f3->addLayout(styleRow, 2, 0, 1, 2);
    v->addWidget(Frame3);

    QGroupBox* body = makeFrame(QStringLiteral("本体パネル"));
    auto* b = tight(new QVBoxLayout(body), 3, 3);
    // Option3 holds four independent pairs. Slots 0 and 1 choose between automatic and individual
    // pictures; the other pairs, one for each of the three pictures, are made in the loop below.
    // Each pair gets its own group, so that choosing a picture's source does not clear the mode.
    Option3[0] =
        makeRadio(QStringLiteral("内蔵しているパネルを自動で割り当てる"), options_.Option3[0], binder_);
    Option3[1] = makeRadio(QStringLiteral("個別に設定する"), options_.Option3[1], binder_);
    group(this, {Option3[0], Option3[1]});
    auto* modeRow = tight(new QHBoxLayout, 0, 12);
    modeRow->addWidget(Option3[0]);
    modeRow->addWidget(Option3[1]);
    modeRow->addStretch(1);
    b->addLayout(modeRow);

    static const char16_t* const frameTitles[3] = {u"バックライトOFF時の画像：", u"ON1の画像：",
                                                   u"ON2の画像："};
    auto* framesRow = tight(new QHBoxLayout, 0, 2);
    for (int k = 0; k < 3; ++k) {
        const QString title = QString::fromUtf16(frameTitles[k]);
        Frame6[k] = makeFrame(title);
        auto* g = tight(new QGridLayout(Frame6[k]), 2, 2);
        // The slots are looked up in a table, not computed from k, so the order of the pictures on
        // the page does not have to match the order of the option fields.
        const int builtInSlot = kPanelPictureOption3[k].builtIn, userSlot = kPanelPictureOption3[k].userFile;
        QRadioButton* builtIn = Option3[builtInSlot] =
            makeRadio(QStringLiteral("内蔵"), options_.Option3[builtInSlot], binder_);
        QRadioButton* user = Option3[userSlot] =
            makeRadio(QStringLiteral("ユーザーパネル"), options_.Option3[userSlot], binder_);
        // All three frames repeat the same two captions; the description says which picture a
        // button belongs to.
        builtIn->setAccessibleDescription(title);
        user->setAccessibleDescription(title);
        group(this, {builtIn, user});
        txtSelectPanel[k] = makeText(title, options_.txtSelectPanel[k], binder_);
        Command6[k] = makePicker(title);
        auto* radios = tight(new QHBoxLayout, 0, 2);
        radios->addWidget(builtIn);
        radios->addWidget(user);
        radios->addStretch(1);
        g->addLayout(radios, 0, 0, 1, 2);
        g->addWidget(txtSelectPanel[k], 1, 0);
        g->addWidget(Command6[k], 1, 1);
        framesRow->addWidget(Frame6[k]);
    }
    b->addLayout(framesRow);
    v->addWidget(body);
    v->addWidget(makeNote(QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きい"
                                         "パネルの場合、はみ出た部分（右・下）が"
                                         "切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分"
                                         "はグレーになりますのでご注意ください。")));
    v->addStretch(1);
    return page;
}

QWidget* frmOption::createDigitPage()
{
    auto* page = new QWidget;
    auto* v = tight(new QVBoxLayout(page), 2, 4);

    QGroupBox* colours =
        makeFrame(QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"));
    auto* g = tight(new QGridLayout(colours), 6, 3);
    static const char16_t* const labels[3] = {u"背景色：", u"未発光時の文字色：", u"発光時の文字色："};
    for (int k = 0; k < 3; ++k) {
        const QString label = QString::fromUtf16(labels[k]);
        Command8[k] = makeColour(label, options_.Command8[k], binder_);
        g->addWidget(makeLabel(label), k, 0, Qt::AlignRight);
        g->addWidget(Command8[k], k, 1);
    }
    g->setColumnMinimumWidth(2, 24);
    Z_Degit1 = new Z_Degit;
    Z_Degit1->setAccessibleName(QStringLiteral("プレビュー"));
    Z_Degit1->setDegitSize(0);
    // A fixed sample number: the preview exists for its colours, which showPreviewColours() takes
    // from the three buttons on the left.
    Z_Degit1->setValue(QVariant::fromValue<qint16>(123));
    g->addWidget(makeLabel(QStringLiteral("プレビュー")), 0, 3, Qt::AlignLeft | Qt::AlignBottom);
    g->addWidget(Z_Degit1, 1, 3, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    g->setColumnStretch(4, 1);
    v->addWidget(colours);

    QGroupBox* info = makeFrame(QStringLiteral("情報用数字の設定"));
    auto* iv = tight(new QVBoxLayout(info), 6, 4);
    iv->addWidget(
        makeNote(QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定"
                                "してください。また、これら情報用数字は運賃の表示よりも優先されます。")));
    const QString cellTail = QStringLiteral("コマ目に表示する。");
    // Puts widgets that are already made side by side, so that a check box, a list and the words
    // after it read as one sentence. The stretch at the end keeps them together at the left.
    auto addRow = [&](std::initializer_list<QWidget*> widgets) {
        auto* row = tight(new QHBoxLayout, 0, 3);
        for (QWidget* w : widgets)
            row->addWidget(w);
        row->addStretch(1);
        iv->addLayout(row);
    };
    static const char16_t* const heads[3] = {u"停留所の順番（区間・個数）を、", u"整理券番号を、",
                                             u"系統番号を、"};
    for (int k = 0; k < 3; ++k) {
        const QString head = QString::fromUtf16(heads[k]);
        Check3[k] = makeCheck(head, options_.Check3[k], binder_);
        Combo4[k] = makeCombo(head + QStringLiteral("…") + cellTail, settingListEntries("Combo4", k),
                              options_.Combo4[k], binder_);
    }
    // Belongs to the first row, despite its index: it says where the stop count starts and is
    // enabled together with Combo4[0] by Check3[0].
    Check3[4] = makeCheck(QStringLiteral("0から数える"), options_.Check3[4], binder_);
    Check3[3] = makeCheck(QStringLiteral("データの"), options_.Check3[3], binder_);
    Combo4[4] = makeCombo(QStringLiteral("データの…列目"), settingListEntries("Combo4", 4),
                          options_.Combo4[4], binder_);
    Combo4[3] = makeCombo(QStringLiteral("列目の値を、…") + cellTail, settingListEntries("Combo4", 3),
                          options_.Combo4[3], binder_);
    addRow({Check3[0], Combo4[0], makeLabel(cellTail), Check3[4]});
    addRow({Check3[1], Combo4[1], makeLabel(cellTail)});
    addRow({Check3[2], Combo4[2], makeLabel(cellTail)});
    // This row needs two lists: Combo4[4] names the data column to read and Combo4[3] the cell
    // that shows its value. They stand in the order of the sentence, not of their indexes, and
    // Check3[3] enables both.
    addRow({Check3[3], Combo4[4], makeLabel(QStringLiteral("列目の値を、")), Combo4[3], makeLabel(cellTail)});
    v->addWidget(info);
    v->addStretch(1);
    return page;
}

QWidget* frmOption::createStopNamePage()
{
    auto* page = new QWidget;
    auto* v = tight(new QVBoxLayout(page), 4, 6);
    auto* g = tight(new QGridLayout, 0, 6);
    static const char16_t* const labels[2] = {u"背景色：", u"文字色："};
    for (int k = 0; k < 2; ++k) {
        const QString label = QString::fromUtf16(labels[k]);
        Command9[k] = makeColour(label, options_.Command9[k], binder_);
        g->addWidget(makeLabel(label), k, 0, Qt::AlignRight);
        g->addWidget(Command9[k], k, 1, Qt::AlignLeft);
    }
    const QString fontLabel = QStringLiteral("フォントオプション：");
    // makeCombo() keeps an index of -1 as no selection, the state in which the placeholder set
    // below appears.
    Combo3 = makeCombo(fontLabel, settingListEntries("Combo3"), options_.Combo3, binder_);
    // Nothing chosen (the first start's value) draws the names in Gothic.
    Combo3->setPlaceholderText(QStringLiteral("（未選択：ゴシック体）"));
    g->addWidget(makeLabel(fontLabel, Combo3), 2, 0, Qt::AlignRight);
    g->addWidget(Combo3, 2, 1, Qt::AlignLeft);
    Check4 = makeCheck(QStringLiteral("太字（表示の不具合はサポート対象外）"), options_.Check4, binder_);
    g->addWidget(Check4, 3, 1);
    g->setColumnStretch(2, 1);
    v->addLayout(g);
    v->addStretch(1);
    return page;
}

QWidget* frmOption::createSoundPage()
{
    auto* page = new QWidget;
    auto* v = tight(new QVBoxLayout(page), 0, 3);

    // One path row: label, path, picker, starting at column col.
    auto soundRow = [this](QGridLayout* g, int row, int col, int k, const QString& label) {
        // k is the index of the path field, not of the row. Paths 0 and 1 are the two entry sounds
        // above the sub-pages, 3 to 6 belong to the sounds before an announcement and 7 to 10 to
        // those for stepping.
        txtSelectSound[k] = makeText(label, options_.txtSelectSound[k], binder_);
        cmdSelectSound[k] = makePicker(label);
        g->addWidget(makeLabel(label, txtSelectSound[k]), row, col, Qt::AlignRight);
        g->addWidget(txtSelectSound[k], row, col + 1);
        g->addWidget(cmdSelectSound[k], row, col + 2);
    };
    auto* top = tight(new QGridLayout, 0, 3);
    soundRow(top, 0, 0, 0, QStringLiteral("系統設定時のサウンド："));
    soundRow(top, 1, 0, 1, QStringLiteral("リセット時のサウンド："));
    top->setColumnStretch(1, 1);
    top->setColumnMinimumWidth(3, 6);

    // The sub-page selectors stand beside the two entry sounds, which keeps
    // the height for the sub-pages.
    Option5[1] = new PageButton(QStringLiteral("送り・戻し時のサウンド..."));
    Option5[0] = new PageButton(QStringLiteral("放送前のサウンド..."));
    auto* subButtons = new QButtonGroup(this);
    for (int k : {1, 0}) {
        Option5[k]->setAccessibleName(Option5[k]->text());
        Option5[k]->setAutoDefault(false);
        Option5[k]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A PageButton accepts a width of about four line heights, so a tight row could squeeze
        // the caption onto more lines. The floor is the caption's width plus 16, of which 12 are
        // the button's own padding.
        Option5[k]->setMinimumWidth(Option5[k]->fontMetrics().horizontalAdvance(Option5[k]->text()) + 16);
        subButtons->addButton(Option5[k], k);
        top->addWidget(Option5[k], k == 1 ? 0 : 1, 4);
    }
    v->addLayout(top);

    soundStack = new QStackedWidget;
    static const char16_t* const subTitles[2] = {
        u"放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。",
        u"送り・戻し時のサウンド"};
    // The sub-pages' long titles get a slightly smaller face; what is inside
    // keeps the dialog's.
    QFont titleFont = font();
    titleFont.setPixelSize(11);
    std::array<QWidget*, 2> bodies{};
    for (int k = 0; k < 2; ++k) {
        Frame2[k] = makeFrame(QString::fromUtf16(subTitles[k]));
        Frame2[k]->setFont(titleFont);
        bodies[k] = new QWidget;
        bodies[k]->setFont(font());
        auto* frameLayout = tight(new QVBoxLayout(Frame2[k]), 4, 0);
        frameLayout->setContentsMargins(4, 0, 4, 2);
        frameLayout->addWidget(bodies[k]);
        // The sub-page is chosen by widget, so its position in soundStack does not matter here.
        connect(Option5[k], &QAbstractButton::toggled, this, [this, k](bool on) {
            if (on)
                soundStack->setCurrentWidget(Frame2[k]);
        });
    }

    // Both sub-pages share one shape: how to play, then a fixed sound or a
    // sound picked by a value 1 to 3.
    struct Sub {
        int k;
        LateControls<QRadioButton, 2>* how;
        std::array<bool, 2>* howFields;
        const char16_t* howText[2];
        // The two option numbers index Option2, the two sound numbers txtSelectSound. firstChoice
        // is the path played for the value 1, with 2 and 3 following it: for stepping, paths 8, 9
        // and 10. The two sub-pages must not share a number, or one would overwrite the other's
        // control.
        int fixedOption, chosenOption;
        const char16_t* chosenText;
        int fixedSound, firstChoice;
    };
    const Sub subs[2] = {
        {1,
         &Option6,
         &options_.Option6,
         {u"同期再生(サウンドが完全に再生された後で運賃切り替え)",
          u"非同期再生(サウンドを再生しながら運賃切り替え)"},
         0,
         1,
         u"運賃データ(*.hy3)"
         u"の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデータの"
         u"内容が1～3以外の場合はサウンドは鳴りません）",
         7,
         8},
        {0,
         &Option7,
         &options_.Option7,
         {u"同期再生(サウンドが完全に再生された後で放送開始)", u"非同期再生(サウンドを再生しながら放送開始)"},
         2,
         3,
         u"放送データ(*.Tp.csv)"
         u"内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3以外の"
         u"場合はサウンドは鳴りません）",
         3,
         4},
    };
    for (const Sub& s : subs) {
        auto* sv = tight(new QVBoxLayout(bodies[s.k]), 0, 1);
        QGroupBox* how = makeFrame(QStringLiteral("再生方法"));
        auto* hv = tight(new QVBoxLayout(how), 4, 0);
        hv->setContentsMargins(4, 0, 4, 2);
        for (int i = 0; i < 2; ++i) {
            (*s.how)[i] = makeRadio(QString::fromUtf16(s.howText[i]), (*s.howFields)[i], binder_);
            hv->addWidget((*s.how)[i]);
        }
        // How to play and what to play are separate choices, so each sub-page has this group and a
        // second one for its pair from Option2.
        group(this, {(*s.how)[0], (*s.how)[1]});
        sv->addWidget(how);

        auto* g = tight(new QGridLayout, 0, 1);
        g->setHorizontalSpacing(3);
        Option2[s.fixedOption] =
            makeRadio(QStringLiteral("常に右記のサウンドを鳴らす"), options_.Option2[s.fixedOption], binder_);
        // The last argument asks for the wrapping button, as this caption runs over several lines;
        // below it is given the full width of the grid.
        Option2[s.chosenOption] =
            makeRadio(QString::fromUtf16(s.chosenText), options_.Option2[s.chosenOption], binder_, true);
        group(this, {Option2[s.fixedOption], Option2[s.chosenOption]});
        // No label stands beside this path, so the option button's caption serves as the name of
        // both the path and its picker.
        txtSelectSound[s.fixedSound] =
            makeText(Option2[s.fixedOption]->text(), options_.txtSelectSound[s.fixedSound], binder_);
        cmdSelectSound[s.fixedSound] = makePicker(Option2[s.fixedOption]->text());
        auto* fixedRow = tight(new QHBoxLayout, 0, 3);
        fixedRow->addWidget(Option2[s.fixedOption]);
        fixedRow->addWidget(txtSelectSound[s.fixedSound], 1);
        fixedRow->addWidget(cmdSelectSound[s.fixedSound]);
        g->addLayout(fixedRow, 0, 0, 1, 4);
        g->addWidget(Option2[s.chosenOption], 1, 0, 1, 4);
        // The data column (stepping only) reads as the start of a sentence
        // that each case row finishes.
        if (s.k == 1) {
            Combo1 = makeCombo(QStringLiteral("運賃データの…列目のデータが、"), settingListEntries("Combo1"),
                               options_.Combo1, binder_);
            auto* columnRow = tight(new QHBoxLayout, 0, 3);
            columnRow->addSpacing(16);
            columnRow->addWidget(makeLabel(QStringLiteral("運賃データの")));
            columnRow->addWidget(Combo1);
            columnRow->addWidget(makeLabel(QStringLiteral("列目")));
            columnRow->addWidget(makeLabel(QStringLiteral("のデータが、")));
            // Takes column 0 beside the first case row; soundRow() fills columns 1 to 3 from the
            // same row on.
            g->addLayout(columnRow, 2, 0, Qt::AlignTop);
        } else {
            // Column 0 is empty here and would shrink to nothing; 16 pixels indent the case rows
            // under their option button.
            g->setColumnMinimumWidth(0, 16);
        }
        static const char16_t* const cases[3] = {u"「1」の場合", u"「2」の場合", u"「3」の場合"};
        for (int i = 0; i < 3; ++i)
            soundRow(g, 2 + i, 1, s.firstChoice + i, QString::fromUtf16(cases[i]));
        // Column 2 holds the paths, since the rows start at column 1 with the label, so the spare
        // width goes to them.
        g->setColumnStretch(2, 1);
        sv->addLayout(g);
        sv->addStretch(1);
    }
    soundStack->addWidget(Frame2[0]);
    soundStack->addWidget(Frame2[1]);
    v->addWidget(soundStack, 1);
    // A synchronous sound no longer stops the windows: only what the
    // operator presses meanwhile waits for the end of the sound.
    v->addWidget(makeNote(QStringLiteral("同期再生のサウンドが鳴っている間に押したボタンは、鳴り終わってから"
                                         "働きます（停名のスクロールは止まりません）。")));
    return page;
}

QWidget* frmOption::createTicketPage()
{
    auto* page = new QWidget;
    auto* v = tight(new QVBoxLayout(page), 2, 3);
    chkUseSeiriPrev =
        makeCheck(QStringLiteral("整理券プレビュー機能を使用する"), options_.chkUseSeiriPrev, binder_);
    v->addWidget(chkUseSeiriPrev);

    Frame10 = makeFrame(QStringLiteral("整理券プラグイン設定"));
    auto* pv = tight(new QGridLayout(Frame10), 6, 2);
    const QString pathLabel =
        QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）：");
    txtSeiriPlgDir = makeText(pathLabel, options_.txtSeiriPlgDir, binder_);
    QLabel* pathCaption = makeLabel(pathLabel, txtSeiriPlgDir);
    pathCaption->setWordWrap(true);
    pv->addWidget(pathCaption, 0, 0, 1, 2);
    Command1 = makePicker(pathLabel);
    // A drawn cross, where a symbol font would once have supplied one.
    Command11 = makeButton(QStringLiteral("×"));
    Command11->setFixedWidth(28);
    auto* pathRow = tight(new QHBoxLayout, 0, 2);
    pathRow->addWidget(txtSeiriPlgDir, 1);
    pathRow->addWidget(Command1);
    pathRow->addWidget(Command11);
    pv->addLayout(pathRow, 1, 0, 1, 2);
    const QString listLabel = QStringLiteral("上記プラグインのプロパティ：");
    const QString commentLabel = QStringLiteral("上記プラグインの特記事項：");
    // The property list and the remarks are not option fields and are not bound: SetPlgin() fills
    // them from the plug-in file and Command11_Click() empties them.
    List1 = new QListWidget;
    List1->setAccessibleName(listLabel);
    txtPlginComment = new QPlainTextEdit;
    txtPlginComment->setAccessibleName(commentLabel);
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = txtPlginComment->palette();
    grey.setColor(QPalette::Base, colourFromBgr(0x00C0C0C0));
    txtPlginComment->setPalette(grey);
    // Both boxes get exactly the height the constructor added to the dialog, so ten property lines
    // show without scrolling.
    List1->setFixedHeight(pluginBoxHeight(font()));
    txtPlginComment->setFixedHeight(pluginBoxHeight(font()));
    pv->addWidget(makeLabel(listLabel, List1), 2, 0);
    pv->addWidget(makeLabel(commentLabel, txtPlginComment), 2, 1);
    pv->addWidget(List1, 3, 0);
    pv->addWidget(txtPlginComment, 3, 1);
    // The longest property line ("バーコード系統方式 ---> 系統番号+往復フラグ")
    // fits whole; the remarks wrap.
    pv->setColumnStretch(0, 3);
    pv->setColumnStretch(1, 2);
    v->addWidget(Frame10);

    Frame7 =
        makeFrame(QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"));
    auto* dv = tight(new QVBoxLayout(Frame7), 6, 1);
    Option4[0] = makeRadio(QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"),
                           options_.Option4[0], binder_);
    Option4[1] = makeRadio(QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"),
                           options_.Option4[1], binder_);
    Option4[2] = makeRadio(QStringLiteral("右記の日付に固定"), options_.Option4[2], binder_);
    group(this, {Option4[0], Option4[1], Option4[2]});
    dv->addWidget(Option4[0]);
    dv->addWidget(Option4[1]);
    Label14 =
        makeNote(QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで"
                                "整理券の日付変更を行いません。"));
    Label14->setContentsMargins(20, 0, 0, 0);
    dv->addWidget(Label14);
    Label10 = new QLabel;
    Label10->setTextFormat(Qt::PlainText);
    Label10->setAlignment(Qt::AlignCenter);
    Label10->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label10->setMinimumWidth(96);
    // A caption sends no change signal, so this binding works one way, from field to label. Code
    // that changes the date must write the field and then the label, as Command7_Click() does.
    binder_.bind(Label10, options_.Label10);
    Command7 = makeButton(QStringLiteral("日付選択..."));
    auto* fixedRow = tight(new QHBoxLayout, 0, 6);
    fixedRow->addWidget(Option4[2]);
    fixedRow->addWidget(Label10);
    fixedRow->addWidget(Command7);
    fixedRow->addStretch(1);
    dv->addLayout(fixedRow);
    v->addWidget(Frame7);
    v->addStretch(1);
    return page;
}

void frmOption::connectRules()
{
    // Just the check boxes that other controls depend on; Check2, Check3[4] and Check4 control
    // nothing else in the dialog. toggled also fires when push() changes a box, so a newly set
    // option set runs through the same rules.
    for (QCheckBox* c : {Check1, Check3[0], Check3[1], Check3[2], Check3[3], chkUseSeiriPrev})
        connect(c, &QCheckBox::toggled, this, &frmOption::applyEnablingRules);
    for (QRadioButton* r : Option3)
        connect(r, &QRadioButton::toggled, this, &frmOption::applyEnablingRules);
    // Listening to the colour rather than the click means the preview follows a picked colour and
    // one set by push() alike.
    for (ColourButton* c : Command8)
        connect(c, &ColourButton::colourChanged, this, &frmOption::showPreviewColours);
}

void frmOption::connectHandlers()
{
    for (int k = 0; k < int(Text2.size()); ++k) {
        connect(Command3[k], &QPushButton::clicked, this, [this, k] { Command3_Click(k); });
        connect(Command10[k], &QPushButton::clicked, this, [this, k] { Command10_Click(k); });
    }
    for (int k = 0; k < int(Command6.size()); ++k)
        connect(Command6[k], &QPushButton::clicked, this, [this, k] { Command6_Click(k); });
    // Index 2 has no row on the sound page, so its picker stays null and is passed over.
    for (int k = 0; k < int(cmdSelectSound.size()); ++k)
        if (cmdSelectSound[k])
            connect(cmdSelectSound[k], &QPushButton::clicked, this, [this, k] { cmdSelectSound_Click(k); });
    connect(Command1, &QPushButton::clicked, this, &frmOption::Command1_Click);
    connect(Command11, &QPushButton::clicked, this, &frmOption::Command11_Click);
    connect(Command7, &QPushButton::clicked, this, &frmOption::Command7_Click);
    // The preview follows Command8 through its colour change.
    for (ColourButton* c : Command5)
        connect(c, &QPushButton::clicked, this, [this, c] { GetBtnColor(c); });
    for (ColourButton* c : Command8)
        connect(c, &QPushButton::clicked, this, [this, c] { GetBtnColor(c); });
    for (ColourButton* c : Command9)
        connect(c, &QPushButton::clicked, this, [this, c] { GetBtnColor(c); });
}

QString frmOption::GetPathString()
{
    return Qv3FolderDlg(this, QStringLiteral("フォルダーを選択してください"));
}

void frmOption::GetBtnColor(ColourButton* objBtn)
{
    if (!objBtn)
        return;
    // The dialog works on a local copy, and the button takes the colour only when the result is
    // not zero. setColour() then signals the change, which writes the bound field. customColors_
    // is shared by all the colour buttons, so they all work with one set of custom colours.
    quint32 colour = objBtn->colour();
    if (Qv3ChooseColor(this, colour, customColors_) != 0)
        objBtn->setColour(colour);
}

void frmOption::Command3_Click(int k)
{
    if (k < 0 || k >= int(Text2.size()))
        return;
    const QString folder = GetPathString();
    // An empty result leaves the path as it is. Setting the text is enough to store it, as the
    // binding copies it into the field.
    if (!folder.isEmpty())
        Text2[k]->setText(folder);
}

// A folder that cannot be shown is said so, rather than the click doing
// nothing at all.
void frmOption::Command10_Click(int k)
{
    if (k < 0 || k >= int(Text2.size()))
        return;
    // The accessible name is the caption with its full-width colon; without the colon it can begin
    // the sentence of either message.
    QString what = Text2[k]->accessibleName();
    if (what.endsWith(QStringLiteral("：")))
        what.chop(1);
    // An empty folder is the current folder, where routes are then read from.
    const QString path = Text2[k]->text().isEmpty() ? QDir::currentPath() : Text2[k]->text();
    const QFileInfo folder(path);
    // Refuses a path that does not exist as well as one that names a file.
    if (!folder.isDir()) {
        showMessage(what + QStringLiteral("が見つかりません。\n\n") + path);
        return;
    }
    // A file URL needs an absolute path, so a relative entry is resolved against the current
    // folder first. The message still shows the path as it was entered.
    if (!openFolder(QUrl::fromLocalFile(folder.absoluteFilePath())))
        showMessage(what + QStringLiteral("を開けませんでした。\n\n") + path);
}

void frmOption::Command6_Click(int k)
{
    if (k < 0 || k >= int(txtSelectPanel.size()))
        return;
    const QString path =
        Qv3FileDlg(this, 0, panelPictureFilter(), QString(), QStringLiteral("パネル画像の選択"));
    // Only the path changes; the choice between built-in and user picture beside it stays as it
    // was.
    if (!path.isEmpty())
        txtSelectPanel[k]->setText(path);
}

void frmOption::cmdSelectSound_Click(int k)
{
    if (k < 0 || k >= int(txtSelectSound.size()) || !txtSelectSound[k])
        return;
    const QString path = Qv3FileDlg(this, 0, soundFileFilter(), QString(), QStringLiteral("サウンドの選択"));
    if (!path.isEmpty())
        txtSelectSound[k]->setText(path);
}

// Reads a plug-in's information record and passes it on to the ticket page, the preview and the
// company list. An empty name or a record that cannot be read returns 0 before any of them is
// touched; success returns 2, though Command1_Click() only tests for a value other than zero. The
// path field is left to the caller.
qint32 frmOption::SetPlgin(const QString& strFileName)
{
    if (strFileName.isEmpty())
        return 0;
    PlgInfoRecord info{};
    if (QV4_GetPlgInfo(strFileName, info) == 0)
        return 0;
    // The plug-in's properties and remarks go on the ticket page; until the
    // page is made they wait, read now, for it.
    if (controlsBuilt_) {
        QV4_SetPlgComment(strFileName, txtPlginComment);
        List1->clear();
        List1->addItems(plgInfoLines(info));
    } else {
        const TicketPluginRead read = readTicketPluginFile(strFileName);
        if (const auto* plugin = std::get_if<TicketPlugin>(&read))
            pendingPluginRemarks_ = plugin->remarks;
        // Replaces the waiting lines instead of adding to them, so a second plug-in read before
        // the page exists does not show the first one's properties as well.
        pendingPluginLines_ = plgInfoLines(info);
    }
    // Both this function and companyList may be unset, and companyList may also return null; each
    // case skips its step and the plug-in still counts as loaded. Elements 1 and 2 of the record
    // give the preview's width and height.
    if (resizePreview)
        resizePreview(QSize(info[1], info[2]));
    if (info[13] > 0) {
        if (QComboBox* companies = companyList ? companyList() : nullptr)
            QV4_SetCorpAddList(strFileName, companies);
    }
    return 2;
}

void frmOption::Command1_Click()
{
    const QString path =
        Qv3FileDlg(this, 0, ticketPluginFilter(), QString(), QStringLiteral("プラグインの選択"));
    if (path.isEmpty())
        return;
    // Emptied before loading, because SetPlgin() does not clear the list itself when it passes it
    // on to be filled.
    if (QComboBox* companies = companyList ? companyList() : nullptr)
        companies->clear();
    // The path is stored only after the plug-in has been read, so a refused file leaves the
    // earlier path in the field.
    if (SetPlgin(path) != 0)
        txtSeiriPlgDir->setText(path);
    else
        showCritical(QStringLiteral("プラグインロードエラー"),
                     QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
}

// The preview box's size and the company list stay as the last plug-in left
// them.
void frmOption::Command11_Click()
{
    // Clearing the path also empties its bound field, through the text change signal.
    txtSeiriPlgDir->clear();
    List1->clear();
    txtPlginComment->clear();
}

void frmOption::Command7_Click()
{
    // Year, month and day are taken from elements 0, 1 and 3 of the record. With 2024, 3 and 7
    // there, the field becomes 2024/03/07, the same form the constructor gives today's date. A
    // result of zero leaves the field alone.
    DateRecord date{};
    if (Call_dlg111(this, date) == 0)
        return;
    // The caption only shows the field, so the field is what changes.
    options_.Label10 = QStringLiteral("%1/%2/%3")
                           .arg(date[0])
                           .arg(date[1], 2, 10, QLatin1Char('0'))
                           .arg(date[3], 2, 10, QLatin1Char('0'));
    Label10->setText(options_.Label10);
}

// Dependent controls follow their check box's state rather than flipping on
// every click, so a value set twice or in any order can never leave them out
// of step.
void frmOption::applyEnablingRules()
{
    // These rules change only whether controls are enabled or visible. The values stay in their
    // fields, so switching a feature off and on again brings back the earlier settings.
    Frame3->setEnabled(Check1->isChecked());
    Combo4[0]->setEnabled(Check3[0]->isChecked());
    Check3[4]->setEnabled(Check3[0]->isChecked());
    Combo4[1]->setEnabled(Check3[1]->isChecked());
    Combo4[2]->setEnabled(Check3[2]->isChecked());
    Combo4[3]->setEnabled(Check3[3]->isChecked());
    Combo4[4]->setEnabled(Check3[3]->isChecked());
    // The picture frames are needed whenever automatic assignment is not selected, so the test
    // looks at Option3[0] alone.
    const bool userPanels = !Option3[0]->isChecked();
    for (QGroupBox* f : Frame6) {
        f->setVisible(userPanels);
        f->setEnabled(userPanels);
    }
    const bool preview = chkUseSeiriPrev->isChecked();
    // The path check box stays outside these two frames, so the page can always be switched on
    // again after they are hidden.
    for (QGroupBox* f : {Frame10, Frame7}) {
        f->setVisible(preview);
        f->setEnabled(preview);
    }
}

void frmOption::showPreviewColours()
{
    // The order is background, unlit digits, lit digits, as on the page.
    Z_Degit1->setColours({Command8[0]->colour(), Command8[1]->colour(), Command8[2]->colour()});
}

void frmOption::setOptions(const OptionSet& o)
{
    // Needed when there are no controls yet: an index that a list does not have then falls back to
    // the earlier selection, which the assignment below overwrites.
    const OptionSet before = options_;
    // The bindings hold references to the fields of this very object, so a new set must be copied
    // into options_ and the object itself never replaced.
    options_ = o;
    // Comes before both paths below, because keepAsBound() skips the option groups and push()
    // expects one true field in each.
    normalizeOptionGroups(options_);
    if (!controlsBuilt_) {
        // No controls yet: the values are kept by the rules the bound
        // controls follow, so they read the same once the controls exist.
        OptionBinder::keepAsBound(options_, before);
        return;
    }
    binder_.push();
    // The rules may already have run during push(), while some controls still showed old values;
    // this call settles them on the complete set.
    applyEnablingRules();
}

void frmOption::showEvent(QShowEvent* e)
{
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored. The task bar setting is made only when the program itself shows the dialog.
    if (!e->spontaneous())
        keepOutOfTaskBar(this);
    QDialog::showEvent(e);
}

void frmOption::closeEvent(QCloseEvent* e)
{
    // Only the window manager's close is refused; a close the program asks
    // for (the application quitting) goes through.
    if (e->spontaneous())
        e->ignore();
    else
        e->accept();
}

} // namespace velodna
