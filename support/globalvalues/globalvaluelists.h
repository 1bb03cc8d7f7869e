#pragma once
// The lists of global values that the pages of the global-value commands
// offer, and showing a stored name that is no longer in its list.
//
// A page stores what it shows whenever the user selects another command, so
// showing a stored name must never change it: a name the list lacks (its
// global value was deleted, or the file comes from elsewhere) is kept as an
// extra entry instead of silently becoming the first name.

#include <QString>

class CmdFields;
class QComboBox;

// Replaces the entries of `combo` with the names (field txtName) of the
// document's global values, in the order of its global-value list; a listed
// key without a record adds nothing. No entry is selected. Without a
// document the list stays empty.
void FillGlobalValueCombo(QComboBox *combo, const CmdFields *document);

// Replaces the entries of `dest` with those of `source`, behind one empty
// entry when `addBlank`, and selects entry 0 (nothing in an empty list).
void CopyListToCombo(const QComboBox *source, QComboBox *dest, bool addBlank);

// Shows the stored `name`: selects its entry (letter case ignored); a name
// the list lacks is added as an extra entry and selected; an empty name
// selects entry 0, as for a new command.
void SelectStoredName(QComboBox *combo, const QString &name);
