/*
 * Empties each customer text, leaving all Count elements in place for indexing.
 */
#include "records/customer_info_strings.h"

void TCustomerInfoStrings::Clear() {
    for (auto& t : Texts) t.clear();
}
