/*
 * Holds the implementation macros of TXPManifest, whose constructor is inline.
 */
#include "platform/vcl/XPMan.h"

QV_UNIT(XPMan)

QV_CLASS_IMPL(TXPManifest)
