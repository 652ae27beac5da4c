#pragma once
// The process-wide state of the user-authorization dialog: whether it was requested and the
// hidden game object that shows it. The GUI's event dispatch asks for the dialog on every
// event; the object model creates or destroys the game object from this record.
//
//     UserAuthorizationState& state = GetUserAuthorizationState();
//     state.requested = 1;

#include <cstdint>

struct UserAuthorizationState
{
    int32_t mode = 3;      // read by nothing in the core
    int32_t requested = 0; // 0: no dialog wanted; an existing one is destroyed
    int32_t reserved = 0;
    int32_t dialogInstanceID = 0; // the dialog game object (a persistent reference's instance identifier); 0 none
};

UserAuthorizationState& GetUserAuthorizationState();
