// animation_records.h -- animation blocks ("ANIM" ... "EANI"), read and
// dropped.
//
// Block: 2 int32 head, then records (tag, 2 int32 head, body by tag:
// "WAIT" none, "SPIN" 2 int32, "MOVE" int32 + count n + n * 3 float32,
// "SCAL" 6 float32, "FOGA" 2 float32), then "EANI".
#ifndef VORPLUG_IMPORT_ANIMATION_RECORDS_H
#define VORPLUG_IMPORT_ANIMATION_RECORDS_H

// Passes over one animation block (its "ANIM" already read).  A record with
// an unknown tag ends the block after its head.  Returns 1; 0 when the block
// does not fit the data.
[[nodiscard]] int skipAnimation();

#endif  // VORPLUG_IMPORT_ANIMATION_RECORDS_H
