/*
 * Ends the process after writing to standard error the name of a job that was run a second time.
 */
#include "api/jobs/api_job.hpp"

#include <cstdio>
#include <cstdlib>

namespace velto::detail {

void api_job_ran_twice(std::string_view job_name) {
  std::fprintf(stderr, "velto: background job %.*s was run a second time\n",
               static_cast<int>(job_name.size()), job_name.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace velto::detail
