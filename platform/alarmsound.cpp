#include "alarmsound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <utility>

AlarmSound::AlarmSound(QObject *parent) : QObject(parent) {}

AlarmSound::~AlarmSound() = default;

QUrl AlarmSound::Tone() { return QUrl(QStringLiteral("qrc:/orbelle/sounds/alarm.wav")); }

void AlarmSound::Play() {
  ++toneRequests_;
  if (QMediaDevices::audioOutputs().isEmpty()) {
    beep();
    return;
  }
  if (!effect_) {
    effect_ = new QSoundEffect(this);
    effect_->setSource(Tone());
    // A tone that cannot be loaded gives way to the beep for the request
    // that waited for it.
    connect(effect_, &QSoundEffect::statusChanged, this, [this] {
      if (effect_->status() == QSoundEffect::Error && std::exchange(pending_, false))
        beep();
      else if (effect_->status() == QSoundEffect::Ready)
        pending_ = false;
    });
  }
  switch (effect_->status()) {
  case QSoundEffect::Error: beep(); return;
  case QSoundEffect::Ready: effect_->play(); return;
  default:
    // Still loading: it plays once loaded.
    pending_ = true;
    effect_->play();
    return;
  }
}

void AlarmSound::beep() {
  ++beeps_;
  QApplication::beep();
}
