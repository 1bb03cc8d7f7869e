#pragma once
// The page side the liquid commands (Aspirate, Dispense, Mix) share: the
// title and the rows of labelled controls they are built from, the controls
// by name, a field's value as its control holds it, and the loops that make,
// show, store and keep as defaults the fields of a field table. The enabling
// rules of the height and tip-offset rows of Aspirate and Dispense live here
// too, as do the stored defaults both read the same way.

#include "cmdformbase.h"
#include "liquidkit.h"
#include "summarymemo.h"

#include <functional>
#include <initializer_list>
#include <vector>

class ImageCombo;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;

namespace liquidkit {

// One piece of a page row: a control, or a label with its lblField index.
struct Piece {
  enum Type { Label, Check, Option, Edit, List, LiquidList, Image } type;
  const char *name;             // control name, or the label's caption
  int label = -1;               // label index
  const char *spoken = nullptr; // what a screen reader calls the control, when its captions do not tell it apart
};

// A row of the page: its caption label (index -1: none) and its pieces.
struct PageRow {
  int captionLabel;
  const char *caption;
  std::vector<Piece> pieces;
};

// The rows of Aspirate's and Dispense's height in the well: the predefined
// height option with the list `heightList`, then the specific height above
// or below the well top, the first row captioned by label 18 `caption`.
std::vector<PageRow> HeightRows(const char *caption, const char *heightList);
// The rows of their tip offset: the check box with the predefined position,
// then the specific X and Y offsets (label 25 "Tip Offset").
std::vector<PageRow> TipOffsetRows();

// A liquid command's page over its field and default tables: new commands,
// showing, storing and keeping defaults follow the tables the command gives.
class LiquidFormBase : public CmdFormBase {
public:
  // Shows the command `sKey` over the stored defaults; it is unchanged after.
  void GetFields(CmdFields &oCmdFields, const QString &sKey) override;
  // Stores the page into the command (signs dropped) and its summary.
  void SetFields(CmdFields &oCmdFields, const QString &sKey) override;
  // Keeps the command's fields named by the default table as the defaults of
  // new commands.
  void SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) override;

protected:
  // A new command holds the stored defaults, whatever the page showed.
  bool KeepsDefaults() const override { return true; }
  // The command's tables: its fields in the order a new command gets them,
  // the edited ones in the order the page shows and stores them (all but the
  // registers unless the command says otherwise), its summary text, and its
  // [Settings_...] section with the keys kept there and the text each value
  // is kept as.
  virtual const std::vector<FieldRow> &FieldRows() const = 0;
  virtual std::vector<FieldRow> ShownRows() const;
  virtual QString Summary(const Fields &record) const = 0;
  // For Summary: the tree text made last, by what it is made from.
  mutable SummaryMemo summaries_;
  virtual QString DefaultsSection() const = 0;
  virtual const std::vector<DefaultRow> &DefaultRows() const = 0;
  virtual QString StoredText(const FieldRow &row, const QVariant &value) const { return DefaultText(row, value); }

  // A new command's fields from the page, with their captions and summary.
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override;

  // The page's title label (large Arial) and command picture above its rows.
  LiquidFormBase(CmdPlugin plugin, LanguageStrings strings, int helpContextId, const QString &title);

  // Adds `rows` below the title and the rows added before, each row's
  // caption in the first column and its pieces side by side; option buttons
  // join the group `group` gives for their name. A row that starts with
  // cboYAxisOffset lines up under the X offset of the row above.
  void AddRows(const std::vector<PageRow> &rows,
               const std::function<QButtonGroup *(const QString &name)> &group = nullptr);

  QCheckBox *Check(const char *name) const;
  QRadioButton *Option(const char *name) const;
  QLineEdit *Edit(const char *name) const;
  QComboBox *Combo(const char *name) const;
  ImageCombo *Image(const char *name) const;
  QWidget *Label(int index) const;

  // Every change of these controls marks the shown command changed.
  void MarkOnChange(std::initializer_list<const char *> lists, std::initializer_list<const char *> edits);
  // A check box's or option button's toggle runs `handler`, then marks the
  // shown command changed.
  void OnToggle(const char *name, const std::function<void()> &handler);

  // Shows `value` in the control of `key` as a user's choice would.
  void Show(const QString &key, const QVariant &value);
  // A direction list: the entry equal to `text` (case counts), else the first.
  void ShowDirection(const QString &key, const QString &text);

  // The value a field takes from its control now: a text box's leading
  // number (its sign kept only when `signKept`), an image list's 1-based
  // position (nothing without a selected item), a list's text, 0 for a
  // register.
  QVariant ControlValue(const FieldRow &row, bool signKept) const;

  // A new command's fields from the controls (a liquid list gives "": the
  // operator picks the liquid), with their captions.
  void AddRowFields(Fields &record, const std::vector<FieldRow> &rows) const;
  // The command's fields from the controls, in the order of `rows`, signs
  // dropped; registers keep their values.
  void StoreRowFields(Fields &record, const std::vector<FieldRow> &rows) const;
  // The command's fields into their controls, in the order of `rows`.
  void ShowRowFields(const Fields &record, const std::vector<FieldRow> &rows);
  // Writes the fields named by `defaults` into [section] of the instrument
  // file, each as `text` gives it.
  void SaveDefaultRows(const Fields &record, const QString &section, const std::vector<DefaultRow> &defaults,
                       const std::vector<FieldRow> &rows,
                       const std::function<QString(const FieldRow &, const QVariant &)> &text) const;
  // Reads [section] into the controls, with the hard defaults where a key is
  // missing: check boxes take the nearest whole of the leading number (of
  // the whole text for chkPositionOffset) when it is 0 or 1, options only a
  // True, image lists the leading number. The tip-touch list is filled (with
  // its defaults) just before the TipTouch key.
  void ApplyDefaultRows(const QString &section, const std::vector<DefaultRow> &defaults,
                        const std::vector<FieldRow> &rows);

  // The enabling rules of the height option rows around `heightList` and of
  // the tip-offset rows.
  void EnableHeightRows(const char *heightList);
  void EnablePositionOffsetRows();

private:
  QGridLayout *grid_ = nullptr;
  int nextLine_ = 1;
};

} // namespace liquidkit
