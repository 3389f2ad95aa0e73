#pragma once

#include <QString>

// How many processors this process may keep busy: the CPUs of its affinity
// mask (taskset, a batch system's allocation), or fewer where its control
// group's CPU quota allows less (a container's or a systemd unit's limit,
// rounded up), at least 1. The machine's count of processors says neither:
// threads beyond these only wait for their turn and hold their memory.
int UsableProcessors();

// Sizes the global thread pool, which the export and the previews share, to
// UsableProcessors(). Both programs call it at start-up.
void SizeGlobalThreadPool();

// The CPU quota of the control groups this process is in, in processors
// rounded up (the smallest along each group's path up to its root, over
// cgroup v2's cpu.max and v1's cpu.cfs_quota_us / cpu.cfs_period_us); 0 where
// none limits it. Reads /proc/self/cgroup, /proc/self/mountinfo and the
// groups' files below i_Root, which is "" but in the tests.
int CgroupProcessorLimit(const QString& i_Root = QString());
