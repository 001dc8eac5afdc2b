/*
 * Stores a result before signalling it, so slots already find it in Results; repeats match on item
 * and name together.
 */
#include "taskrunner.h"

namespace durivo {

void TTaskRunner::ReportItem(const TItemResult& result)
{
    for (const TItemResult& r : std::as_const(FResults))
        if (r.Item == result.Item && r.Name == result.Name)
            return;
    FResults << result;
    emit ItemFinished(result);
}

} // namespace durivo
