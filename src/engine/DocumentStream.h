#pragma once
// The engine's face: a document read as a stream of bytes in its own
// encoding, in fixed memory whatever its size, piece by piece. One header per
// job:
//   ValueReader.h      the current value of each margin keyword
//   SectionFollower.h  the values in force in each section
//   ExactRewrite.h     a copy with the digits asked changed
//   CompleteWriter.h   a copy whose every page carries the page asked

#include "engine/CompleteWriter.h"
#include "engine/ExactRewrite.h"
#include "engine/SectionFollower.h"
#include "engine/ValueReader.h"
