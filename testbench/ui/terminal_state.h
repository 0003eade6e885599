// State of the Terminal panel beyond its controls; owned by that panel's code.
#pragma once

struct TerminalState {};
