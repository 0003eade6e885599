// State of the Interface panel beyond its controls; owned by that panel's code.
#pragma once

struct InterfaceState {};
