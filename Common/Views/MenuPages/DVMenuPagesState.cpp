/*
 * Holds the process's single state object, made at the first call.
 */
#include "Common/Views/MenuPages/DVMenuPagesState.h"

DVMenuPagesState& DVMenuPagesState::shared()
{
    static DVMenuPagesState state;
    return state;
}
