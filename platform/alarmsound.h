#pragma once
// The alarm the operator hears at the end of a pause: a short tone shipped
// with the program, played through the sound system. The plain system beep,
// silent on most desktops, is the fall-back where no sound can be played
// (no audio output, the tone could not be loaded).

#include "platform_export.h"

#include <QObject>
#include <QUrl>

class QSoundEffect;

class ORBELLE_PLATFORM_EXPORT AlarmSound final : public QObject {
  Q_OBJECT
public:
  explicit AlarmSound(QObject *parent = nullptr);
  ~AlarmSound() override;

  // Sounds the alarm once.
  void Play();

  // The shipped tone.
  static QUrl Tone();
  // How often the tone was asked for, and how often the beep stood in.
  int ToneRequests() const { return toneRequests_; }
  int Beeps() const { return beeps_; }

private:
  void beep();

  QSoundEffect *effect_ = nullptr;
  int toneRequests_ = 0;
  int beeps_ = 0;
  bool pending_ = false; // a request waits for the tone to load
};
