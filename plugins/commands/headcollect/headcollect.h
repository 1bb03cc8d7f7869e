#pragma once
// What a Head Collect command does without its page: the instrument text of
// each pass of a run, its check before a run and its summary text.
//
// A Head Collect takes the pipetting head of the chosen type out of its slot
// in a head nest: the module goes over the slot, down to where the RFID
// reader sees the head's tag, reads the tag and, when the tag names the
// chosen head (or the operator says to go on without it), collects the head.
// It hands the head and its nest on to later commands through the run
// state (the head, the nest and the nest position).

#include "currentrecords.h"

#include <QString>
#include <QtGlobal>

class CmdFields;
class Fields;

namespace headcollect {

// The Z targets (Z steps) of a collection. Without a Z step size or a Z
// reference no target can be had: Missing then says what is missing and the
// targets are 0, never to be sent.
struct ZTargets {
  qint64 NestBase = 0;
  qint64 PreCollect = 0;
  qint64 RfidRead = 0;
  qint64 Collect = 0;
  QString Missing;
};

// What one command's run keeps from one pass to the next: the speeds the
// instrument reported, the last Z target, the head the tag named and where
// the identification stands.
struct RunState {
  qint32 SavedSSpeed = 0;
  qint32 SavedZSpeed = 0;
  qint64 ZTarget = 0;
  ZTargets Targets; // of the main pass: the later passes lower and collect by them
  HeadTypeRecord IdentifiedHead;
  bool Failed = false;     // the head was not confirmed
  bool ReadIssued = false; // the tag read was sent
  bool Collected = false;  // the head was collected
  bool TagFailure = false; // the reader found no tag
  bool Skipped = false;    // the positions could not be computed: nothing more is sent
};

// The Z targets of a collection from `slot` of a nest at a stage position
// on the lower or upper stage.
ZTargets ComputeZTargets(const CurrentRecords &records, const HeadTypeRecord &head, const NestSlotRecord &slot,
                         bool lowerStage);

// The instrument text of run-list entry `key` for the pass that the run
// list's "QUERY" record asks for. `records` is loaded afresh by the caller
// before every call; `state` lives as long as the command's page.
QString Execute(CmdFields &runList, const QString &key, CurrentRecords &records, RunState &state);

// The two texts of a failed identification.
QString WrongHeadMessage(const QString &identifiedCaption, const QString &chosenCaption);
QString UnidentifiedHeadMessage(const QString &chosenCaption);

// "Collect <head> from <nest>".
QString SummaryText(const Fields &command);

// Checks the chosen head type against the pipetting module the commands
// before it carried down ("VALIDATE:Register3"). A failing command is never
// valid, whatever `autoCorrect` says.
bool ValidateFields(Fields &command, CurrentRecords &records, bool autoCorrect);

} // namespace headcollect
