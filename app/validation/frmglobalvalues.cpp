#include "validation/frmglobalvalues.h"

#include "accesskeys.h"
#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "dialogs.h"
#include "helpviewer.h"
#include "hosts/windowplacement.h"
#include "keyboardaccess.h"
#include "runstate.h"
#include "textstart.h"
#include "twips.h"
#include "validation/ownfile.h"
#include "validation/validationstrings.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>

frmGlobalValues::frmGlobalValues(IRunChainHost &host, IRunChain &chain, QWidget *parent)
    : QWidget(parent, Qt::Window), host_(host), chain_(chain) {
  using namespace globalvaluelayout;
  // The window belongs to the file in front as it opens, not to whichever
  // is in front when its buttons are pressed.
  if (IValidationEditor *editor = host_.ActiveEditor()) {
    document_ = DocumentRef(editor->Document());
    documentName_ = editor->Document().FileInfo().Filename;
  }
  setObjectName(QStringLiteral("frmGlobalValues"));
  setWindowTitle(validationstrings::Load(0));
  // The layout is laid out for a small dialog font; the desktop's default
  // would not fit the explanation and the type labels into their places.
  QFont small = font();
  small.setPointSizeF(8);
  setFont(small);

  auto *field4 = new QLabel(validationstrings::Load(204), this);
  field4->setObjectName(QStringLiteral("lblField4"));
  field4->setGeometry(TwipsRect(120, 120, 1215, 255));
  auto *filename = new QLabel(this);
  filename->setObjectName(QStringLiteral("lblFilename"));
  filename->setGeometry(TwipsRect(1560, 120, 3615, 285));
  auto *field6 = new QLabel(validationstrings::Load(206), this);
  field6->setObjectName(QStringLiteral("lblField6"));
  field6->setWordWrap(true);
  field6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Three lines of explanation take the room down to the frame.
  field6->setGeometry(TwipsRect(120, 420, 5455, 660));

  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("picFrame"));
  scroll_ = new QScrollArea(frame_);
  scroll_->setObjectName(QStringLiteral("SSScroll1"));
  // Only a holder of the rows: Tab goes from value to value, and the area
  // scrolls to the one that takes the focus.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_ = new QWidget;
  scroll_->setWidget(rows_);

  BuildList();

  const int frameHeight = FrameHeight(visibleCount_);
  frame_->setGeometry(TwipsRect(120, 1080, 5535, frameHeight));
  scroll_->setGeometry(0, 0, TwipsToPixels(5535), TwipsToPixels(frameHeight));
  scroll_->setVerticalScrollBarPolicy(Scrolls(visibleCount_) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  rows_->resize(TwipsToPixels(5475), TwipsToPixels(scrollHeight_));

  auto *buttons = new QWidget(this);
  buttons->setObjectName(QStringLiteral("picButtons"));
  const int buttonsTop = 1080 + frameHeight + 50;
  buttons->setGeometry(TwipsRect(1688, buttonsTop, 3135, 375));
  const int messages[] = {700, 701, 702};
  QList<QWidget *> keyed;
  for (int i = 0; i < 3; ++i) {
    auto *b = new QPushButton(validationstrings::Load(messages[i]), buttons);
    b->setObjectName(QStringLiteral("cmdButton_%1").arg(i));
    b->setGeometry(TwipsRect(1080 * i, 0, 975, 375));
    connect(b, &QPushButton::clicked, this, [this, i] { cmdButton_Click(i); });
    keyed << b;
  }
  // Alt and a letter reach each button and each value, by its caption; the
  // window stands in the main window, whose menus keep their letters.
  QList<int> rows = rowsByIndex_.keys();
  std::sort(rows.begin(), rows.end());
  for (const int k : rows)
    keyed << rowsByIndex_.value(k).caption;
  accesskeys::Give(keyed, accesskeys::MenuBarLetters(parent));
  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("sbStatusBar"));
  status->setSizeGripEnabled(false);
  const int height = TwipsToPixels(buttonsTop + 375 + 50 + 285);
  status->setGeometry(0, height - TwipsToPixels(285), TwipsToPixels(kWidth), TwipsToPixels(285));
  setFixedSize(TwipsToPixels(kWidth), height);
  windowplacement::CentreOver(*this, parent);
  filename->setText(documentName_);
}

IValidationEditor *frmGlobalValues::OwnEditor(bool sayClosed) {
  return OwnFileEditor(host_, document_.get(), documentName_, windowTitle(), sayClosed);
}

frmGlobalValues::~frmGlobalValues() = default;

void frmGlobalValues::BuildList() {
  using namespace globalvaluelayout;
  visibleCount_ = 0;
  scrollHeight_ = 0;
  IValidationEditor *editor = OwnEditor(false);
  if (!editor)
    return;
  CmdFields &doc = editor->Document();
  const QStringList entries = editor->GlobalValueList().split(u'|');
  // The tree is checked again once for all the values set to their
  // defaults, not once for each (each check goes over the whole tree).
  bool changed = false;
  int top = kRowTop;
  for (int i = 0; i < entries.size(); ++i) {
    const QString &key = entries.at(i);
    if (key.isEmpty())
      continue;
    const auto record = doc.Item(key);
    if (!record || !record->Selected)
      continue;
    const QVariant defaultValue = record->Value(QStringLiteral("txtDefault"));
    if (record->Value(runstate::key::StartValue).toString() != defaultValue.toString())
      changed = true;
    record->SetValue(runstate::key::StartValue, defaultValue);
    record->SetValue(runstate::key::CurrentValue, defaultValue);
    const QVariant prompt = record->Value(QStringLiteral("chkPrompt"));
    const bool asks =
        prompt.typeId() == QMetaType::QString ? conv::ToBoolean(prompt.toString()).value_or(false) : prompt.toBool();
    if (!asks)
      continue;
    ++visibleCount_;
    scrollHeight_ = ScrollHeight(visibleCount_);
    const int k = i + 1;
    const QString type = record->Value(QStringLiteral("cboValueType")).toString();
    Row row;
    row.key = key;
    row.caption = new QLabel(record->Value(QStringLiteral("txtCaption")).toString(), rows_);
    row.caption->setObjectName(QStringLiteral("lblCaption_%1").arg(k));
    row.caption->setGeometry(TwipsRect(120, top, 2415, kCaptionHeight));
    row.value = new QLineEdit(defaultValue.toString(), rows_);
    textstart::Keep(row.value);
    row.value->setObjectName(QStringLiteral("txtValue_%1").arg(k));
    row.value->setGeometry(TwipsRect(2640, top, 1575, kCaptionHeight));
    row.value->installEventFilter(this);
    row.type = new QLabel(type == QLatin1String("Boolean") ? QString() : u'(' + type + u')', rows_);
    row.type->setObjectName(QStringLiteral("lblType_%1").arg(k));
    row.type->setGeometry(TwipsRect(2640 + 1575 + 35, top, 855, kCaptionHeight));
    if (type == QLatin1String("Boolean")) {
      row.check = new QCheckBox(rows_);
      row.check->setObjectName(QStringLiteral("chkValue_%1").arg(k));
      row.check->setChecked(conv::ToBoolean(defaultValue.toString()).value_or(false));
      row.check->setGeometry(TwipsRect(2640, top, 255, 255));
      FollowCheck(row.check, this, [this, k] { chkValue_Click(k); });
      row.value->hide();
    }
    // Each row's box reads as the row's caption, which names it: an "&" of
    // the caption is a plain one, not a letter the keyboard reaches.
    QWidget *box = row.check ? static_cast<QWidget *>(row.check) : row.value;
    box->setAccessibleName(row.caption->text());
    row.caption->setText(row.caption->text().replace(u'&', QLatin1String("&&")));
    row.caption->setBuddy(box);
    rowsByIndex_.insert(k, row);
    top += kRowPitch;
  }
  if (changed)
    editor->setChanged(true);
}

QLineEdit *frmGlobalValues::txtValue(int k) const { return rowsByIndex_.value(k).value; }
QCheckBox *frmGlobalValues::chkValue(int k) const { return rowsByIndex_.value(k).check; }
QLabel *frmGlobalValues::lblType(int k) const { return rowsByIndex_.value(k).type; }
QLabel *frmGlobalValues::lblCaption(int k) const { return rowsByIndex_.value(k).caption; }

QString frmGlobalValues::NormaliseNumber(const QString &text) {
  // Read and written the same in every locale: a point as decimal separator.
  return conv::NumberText(conv::LeadingNumber(text));
}

void frmGlobalValues::txtValue_LostFocus(int k) {
  const auto it = rowsByIndex_.constFind(k);
  if (it == rowsByIndex_.constEnd())
    return;
  if (it->type->text().contains(QLatin1String("Numeric")))
    it->value->setText(NormaliseNumber(it->value->text()));
  IValidationEditor *editor = OwnEditor(false);
  const auto record = editor ? editor->Document().Item(it->key) : nullptr;
  if (!record)
    return;
  const QString text = it->value->text();
  if (record->Value(runstate::key::StartValue).toString() != text)
    editor->setChanged(true);
  record->SetValue(runstate::key::StartValue, text);
  record->SetValue(runstate::key::CurrentValue, text);
}

void frmGlobalValues::chkValue_Click(int k) {
  const auto it = rowsByIndex_.constFind(k);
  if (it == rowsByIndex_.constEnd() || !it->check)
    return;
  it->value->setText(it->check->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
  txtValue_LostFocus(k);
}

void frmGlobalValues::StoreAll() {
  for (auto it = rowsByIndex_.constBegin(); it != rowsByIndex_.constEnd(); ++it)
    if (!it->check)
      txtValue_LostFocus(it.key());
}

bool frmGlobalValues::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusOut) {
    for (auto it = rowsByIndex_.constBegin(); it != rowsByIndex_.constEnd(); ++it)
      if (it->value == watched)
        txtValue_LostFocus(it.key());
  }
  return QWidget::eventFilter(watched, event);
}

void frmGlobalValues::cmdButton_Click(int index) {
  switch (index) {
  case 0:
    // The value being typed counts, as when the box loses the focus to OK.
    StoreAll();
    if (IValidationEditor *editor = OwnEditor(true)) {
      if (autoValidate_) {
        if (chain_.DoValidate())
          chain_.ValidateFileOf(*editor);
        else if (chain_.DoRun())
          chain_.StartRunOf(*editor);
      }
    } else {
      chain_.StopChain();
    }
    closingByButton_ = true;
    close();
    break;
  case 1:
    StoreAll();
    chain_.StopChain();
    closingByButton_ = true;
    close();
    break;
  case 2: {
    HelpViewer help;
    help.ShowContextHelp(0);
    break;
  }
  default: break;
  }
}

void frmGlobalValues::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    cmdButton_Click(2);
    event->accept();
    return;
  }
  // Enter is OK and Escape Cancel, as in any dialog (Enter on another
  // button presses that one before it comes here).
  if (keyboardaccess::IsEnterKey(*event) || (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)) {
    cmdButton_Click(event->key() == Qt::Key_Escape ? 1 : 0);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmGlobalValues::closeEvent(QCloseEvent *event) {
  // Closed by its close box: the chain stops as with Cancel.
  if (!closingByButton_)
    chain_.StopChain();
  QWidget::closeEvent(event);
}
