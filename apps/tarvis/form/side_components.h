// The terminal and the file send of a port side, as the form holds them.
#pragma once

#include "classicterm/terminal.h"
#include "transfer/protocol.h"
