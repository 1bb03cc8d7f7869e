#pragma once
// The logic of the Main Sequence: the state in which a sequence expects the
// instrument when a run starts. Its run-list entry asks the instrument for
// the syringe speed and position, hands the sequence's module, nest, head
// and tip down the run in the QUERY record and, with tips already on the
// head, brings the syringe to its aspirate origin.

#include <QString>
#include <QStringList>
#include <optional>

class CmdFields;
class Fields;

namespace mainsequence {

inline const QString kDeviceField = QStringLiteral("cboDeviceType");
inline const QString kCageField = QStringLiteral("cboPellionCageType");
inline const QString kHeadCheckField = QStringLiteral("chkPellionPreinstalledHead");
inline const QString kNestField = QStringLiteral("cboPellionNestType");
inline const QString kHeadField = QStringLiteral("cboPellionHeadType");
inline const QString kOriginField = QStringLiteral("chkAspirateOrigin");
inline const QString kTipCheckField = QStringLiteral("chkPellionPreinstalledTip");
inline const QString kTipField = QStringLiteral("cboPellionTipType");
inline const QString kAnyField = QStringLiteral("optAnyPipettor");
inline const QString kSpecificField = QStringLiteral("optSpecificPipettor");
inline const QString kPipettorsField = QStringLiteral("lstPipettorList");

inline const QString kTipHeadFailText = QStringLiteral("Tip type cannot be used with this head type");

// The instrument is the Pellion when the driver module says so, in any case.
bool IsPellion(const QString &deviceModule);
// Pellion.ini in the data folder.
QString PellionIni();
// The number n of the Item<n> of `section` in Pellion.ini whose caption is
// `caption` (letter case aside); nothing when no record has that caption.
std::optional<qint16> TypeNumber(const QString &section, const QString &caption);
// The comma fields of Item<n> of `section` in Pellion.ini.
QStringList TypeRecord(const QString &section, qint16 n);

// The hidden fields a Main Sequence record derives from its own fields:
// whether a head and tips are on at the start (from its two boxes) and the
// volume limits of that head and those tips (their records named by
// registers 1 and 2). Without a head the volume limits stay as they are.
void DeriveHiddenFields(Fields &record);

// The instrument text of the Main Sequence's run-list entry sKey for the
// pass the QUERY record asks for. `moduleKind` is carried from the query
// pass to the main pass of the same entry.
QString Execute(CmdFields &oCmdFields, const QString &sKey, const QString &deviceModule, QString &moduleKind);

// The check of a Main Sequence record (the document's root or its entry),
// from its own fields. With the Pellion: every type it names must be
// configured and the tips must fit the head; a MICROTITER module always
// holds a head, and a record it gives one takes that head's registers and
// limits as if its box had been ticked. With another instrument: the installed pipettor must be one
// of the sequence's pipettor types when it names some. A record that fails
// is never valid; the result is True when nothing failed.
bool Validate(Fields &oFields, const QString &deviceModule, const QString &deviceIniFile);

// The pipettor check's message for the pipettor type `name`.
QString PipettorFailText(const QString &name);

} // namespace mainsequence
