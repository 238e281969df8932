#include "Common/Views/Store/DVExpansionStoreViewController.h"

ui::Ref<DVExpansionStoreViewController> DVExpansionStoreViewController::create()
{
    return std::make_shared<DVExpansionStoreViewController>();
}
