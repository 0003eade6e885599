// State of the Interface panel beyond its controls; owned by that panel's code.
#pragma once

struct InterfaceState {
    // DDRB and PORTB as the last click on a ddrb or portb box formed them
    // (1, 8, 16 for bit 0, 3, 4); both go to the board on every click.
    int ddrbValue = 0;
    int portbValue = 0;
};
