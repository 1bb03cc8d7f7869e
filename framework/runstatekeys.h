#pragma once
// The names of the run state a run list carries: its record "QUERY" and the
// hidden fields of that record and of the run-list entries. They are named
// here, beside the run list, because building the run list already writes
// some of them; everything above the framework reads and writes them through
// support/runstate alone.

#include <QString>

namespace runstatekey {

// Fields whose key holds this text are run state: never saved, never part
// of a command's content.
inline const QString HiddenPrefix = QStringLiteral("HIDDEN:");

// The key of the run-state record of a run list.
inline const QString QueryRecord = QStringLiteral("QUERY");

// Pass flags of "QUERY", set by the run before each call of a command.
inline const QString GetQuery = QStringLiteral("HIDDEN:GetQuery");
inline const QString PostQuery = QStringLiteral("HIDDEN:PostQuery");
inline const QString CheckPostQuery = QStringLiteral("HIDDEN:CheckPostQuery");
inline const QString FailQuery = QStringLiteral("HIDDEN:FailQuery");
inline const QString IgnoreQuery = QStringLiteral("HIDDEN:IgnoreQuery");

// What "QUERY" keeps between commands.
inline const QString Position = QStringLiteral("HIDDEN:Position");
inline const QString StageRiserType = QStringLiteral("HIDDEN:StageRiserType");
inline const QString PlateType = QStringLiteral("HIDDEN:PlateType");
inline const QString Volume = QStringLiteral("HIDDEN:Volume");
inline const QString CurrentX = QStringLiteral("HIDDEN:CurrentX");
inline const QString CurrentY = QStringLiteral("HIDDEN:CurrentY");
inline const QString CurrentSDX = QStringLiteral("HIDDEN:CurrentSDX");
inline const QString CurrentSDY = QStringLiteral("HIDDEN:CurrentSDY");
inline const QString CurrentZ = QStringLiteral("HIDDEN:CurrentZ");
inline const QString CurrentS = QStringLiteral("HIDDEN:CurrentS");
inline const QString LowerStageLocked = QStringLiteral("HIDDEN:LowerStageLocked");
inline const QString SSpeed = QStringLiteral("HIDDEN:SSpeed");
inline const QString ZSpeed = QStringLiteral("HIDDEN:ZSpeed");
inline const QString XSpeed = QStringLiteral("HIDDEN:XSpeed");
inline const QString YSpeed = QStringLiteral("HIDDEN:YSpeed");
inline const QString SDXSpeed = QStringLiteral("HIDDEN:SDXSpeed");
inline const QString SDYSpeed = QStringLiteral("HIDDEN:SDYSpeed");
inline const QString Cage = QStringLiteral("HIDDEN:Cage");
inline const QString Head = QStringLiteral("HIDDEN:Head");
inline const QString Nest = QStringLiteral("HIDDEN:Nest");
inline const QString NestPosition = QStringLiteral("HIDDEN:NestPosition");
inline const QString Tip = QStringLiteral("HIDDEN:Tip");
// Set while validation walks the run list in place of a run: nothing leaves
// the program (no operator prompt, program, script or export), and what a
// command finds the run must not do is kept here.
inline const QString Walking = QStringLiteral("HIDDEN:Walking");
inline const QString WalkRefusal = QStringLiteral("HIDDEN:WalkRefusal");

// Fields of run-list entries and command records.
// The instrument's answer to a query line is stored in the entry under this
// prefix followed by the line ("HIDDEN:QuerySTATUS SLIDER").
inline const QString QueryAnswerPrefix = QStringLiteral("HIDDEN:Query");
inline const QString CurrentValue = QStringLiteral("HIDDEN:CurrentValue");
inline const QString StartValue = QStringLiteral("HIDDEN:StartValue");
inline const QString PreAssign = QStringLiteral("HIDDEN:PreAssign");
inline const QString RunOnceLocked = QStringLiteral("HIDDEN:RunOnceLocked");
inline const QString BuildFailure = QStringLiteral("HIDDEN:BuildFailure");
inline const QString Collect = QStringLiteral("HIDDEN:Collect");
inline const QString Eject = QStringLiteral("HIDDEN:Eject");
inline const QString HeadCollect = QStringLiteral("HIDDEN:HeadCollect");
inline const QString TipCollect = QStringLiteral("HIDDEN:TipCollect");
inline const QString VolumeMin = QStringLiteral("HIDDEN:VolumeMin");
inline const QString VolumeMax = QStringLiteral("HIDDEN:VolumeMax");
inline const QString VolumeBlowOutMax = QStringLiteral("HIDDEN:VolumeBlowOutMax");

} // namespace runstatekey
