# The tests of the Windows cross build, run under Wine.
#
# The core's tests that need nothing but the core and a file system; the
# Linux-only ones stay out: building glibc locales, file-size limits
# (setrlimit), the mdbtools / mdb-reader cross-checks and zetconv through a
# shell. Those readers check the .mdb files the Windows build writes from
# the Linux side instead (windows/same_outputs.sh).
set(T ${CMAKE_CURRENT_SOURCE_DIR})

zet_add_gtest(recording_tests
  ${T}/recording/recording_store_test.cpp ${T}/recording/sample_time_test.cpp
  ${T}/recording/recording_reader_test.cpp ${T}/recording/malformed_recording_test.cpp
  LIBS zet_recording)
zet_add_gtest(catalogue_tests
  ${T}/catalogue/channel_catalogue_test.cpp ${T}/catalogue/older_recorder_fixture.cpp
  ${T}/catalogue/older_recorder_values_test.cpp ${T}/catalogue/older_recorder_gating_test.cpp
  ${T}/catalogue/older_recorder_file_test.cpp ${T}/catalogue/older_recorder_stop_test.cpp
  ${T}/catalogue/older_recorder_run_test.cpp
  LIBS zet_catalogue zet_run)
zet_add_gtest(run_tests ${T}/run/run_context_test.cpp ${T}/run/conversion_run_test.cpp ${T}/run/conversion_outcome_test.cpp
  ${T}/run/range_conversion_test.cpp LIBS zet_run)
zet_add_gtest(export_tests
  ${T}/export/sample_lookup_test.cpp ${T}/export/cerberus_windows1251_test.cpp
  ${T}/export/medco_statement_test.cpp ${T}/export/medco_values_test.cpp
  LIBS zet_export zet_run)
zet_add_gtest(cli_options_tests ${T}/cli/cli_options_test.cpp LIBS zet_cli)

add_subdirectory(platform)
