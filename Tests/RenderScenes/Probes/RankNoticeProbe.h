#pragma once
// RankNoticeProbe: a render-scene probe that puts the profile's points half way between the
// thresholds of `rank` and the next rank, queues a rank-up for `rank` on the scene's notice queue
// and shows it at start, so the captures show the rank bar filling, the new rank's pop and the
// bar's end at the share reached.
//
//     Scene source: {"script": "Probes.RankNoticeProbe", "fields": {"rank": 5}}
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"

namespace Probes
{
class RankNoticeProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RankNoticeProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t rank;

    void Start();
};
} // namespace Probes
