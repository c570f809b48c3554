# Tests of the Nazari demosaic, histograms and colour transforms, bilateral
# grid and highlight fields; included by CMakeLists.txt.
pm_add_test(pipelines2_test
  SOURCES
    pipeline_test_support.cpp
    engine_references.cpp
    nazari_demosaic_test.cpp
    histogram_test.cpp
    bilateral_grid_test.cpp
    highlight_fields_test.cpp
  LIBS corvane_pipeline_variants)

# The OpenCL variants, on PoCL's processor device here.
pm_add_test(pipelines2_opencl_test
  SOURCES pipeline_test_support.cpp engine_references.cpp engine_opencl_test.cpp
  LIBS corvane_pipeline_variants
  ENV PM_COMPUTE_API=OpenCL)
