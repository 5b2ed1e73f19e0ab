# Read by CTest after the discovered tests. A clean checkout has no timings of an earlier run,
# so the longest tests are named here: scheduled first, they do not hold up the end of the run.
set_tests_properties(ImportTest.AHundredThousandRowsGoIn PROPERTIES COST 1000)
