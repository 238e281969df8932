#include "Common/Views/Store/DVExpansionStoreDetails.h"

ui::Ref<DVExpansionStoreDetails> DVExpansionStoreDetails::create()
{
    return std::make_shared<DVExpansionStoreDetails>();
}
