// State of the Scope panel beyond its controls; owned by that panel's code.
#pragma once

struct ScopeState {};
