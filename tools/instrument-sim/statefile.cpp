/*
 * Renders the instrument's current state as sectioned text and writes it to disk, building the
 * text afresh on each call.
 */
#include "statefile.h"

#include <QSaveFile>

namespace pellionsim {

QString StateText(Instrument &instrument, const Operator *hands) {
  const InstrumentSettings &state = instrument.State();
  QString text = QStringLiteral("[Positions]\n");
  for (const QString &axis : InstrumentSettings::AxisNames()) {
    const auto it = state.axes.constFind(axis);
    // An axis that is unknown to the state or not installed gets no line at all, rather than a
    // position of 0.
    if (it != state.axes.cend() && it->installed)
      text += QStringLiteral("%1=%2\n").arg(axis).arg(it->position);
  }
  text += QStringLiteral("[Slider]\nSLIDER=%1\n").arg(state.slider);
  QStringList running;
  for (const int pump : instrument.RunningPumps())
    running << QString::number(pump);
  // With no pump running the list is empty and the line ends at the equals sign.
  text += QStringLiteral("[Pumps]\nRUNNING=%1\n").arg(running.join(u' '));
  text += QStringLiteral("[Calibration]\n");
  for (auto it = state.calibration.cbegin(); it != state.calibration.cend(); ++it)
    text += QStringLiteral("%1=%2\n").arg(it.key(), it.value());
  text += QStringLiteral("[SavedCalibration]\n");
  const auto &saved = instrument.SavedCalibration();
  for (auto it = saved.cbegin(); it != saved.cend(); ++it)
    text += QStringLiteral("%1=%2\n").arg(it.key(), it.value());
  if (hands)
    text += QStringLiteral("[Operator]\nTOUCHING=%1\n").arg(hands->Touching(state));
  return text;
}

bool WriteStateFile(const QString &path, Instrument &instrument, QString *error, const Operator *hands) {
  QSaveFile file(path);
  // Only commit() replaces the target, so a failed open or write stops before it and leaves an
  // earlier file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(StateText(instrument, hands).toLatin1()) < 0 || !file.commit()) {
    if (error)
      *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

} // namespace pellionsim
