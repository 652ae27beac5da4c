#include "Runtime/Core/Utilities/UserAuthorizationState.h"

UserAuthorizationState& GetUserAuthorizationState()
{
    static UserAuthorizationState s_State;
    return s_State;
}
