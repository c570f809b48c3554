# Demosaic, analysis and develop-support pipelines: their generators and
# variants. Included by CMakeLists.txt before the generated-variants header is
# written, so these objects join the list.
foreach(family nazari_demosaic histogram color_transform bilateral_grid highlight_fields)
  pm_halide_generator(pm_gen_${family} ${CMAKE_CURRENT_SOURCE_DIR}/generators/${family}.cpp)
endforeach()

pm_pipeline(demosaic_bayer_nazari_uint16 nazari_demosaic bayer_nazari PM_HALIDE_VARIANTS)

pm_pipeline(histogram_u16 histogram histogram_u16 PM_HALIDE_VARIANTS)
pm_pipeline(normalize_histogram_u32_u16 histogram normalize_histogram PM_HALIDE_VARIANTS)
pm_pipeline(linear_color_transform_sqrt_f32 color_transform linear_color_transform_sqrt
  PM_HALIDE_VARIANTS output_u8=false)
pm_pipeline(linear_color_transform_sqrt_interleaved_u16_to_u8 color_transform linear_color_transform_sqrt
  PM_HALIDE_VARIANTS output_u8=true)

pm_pipeline(bilateral_grid_loglum_constructor_8 bilateral_grid loglum_constructor PM_HALIDE_VARIANTS)
pm_pipeline(bilateral_grid_blurrer_spatially_and_range bilateral_grid blurrer PM_HALIDE_VARIANTS range=true)
pm_pipeline(bilateral_grid_blurrer_spatially bilateral_grid blurrer PM_HALIDE_VARIANTS range=false)
pm_pipeline(bilateral_grid_cumsum bilateral_grid cumsum PM_HALIDE_VARIANTS)

pm_pipeline(connectivity_map highlight_fields connectivity_map PM_HALIDE_VARIANTS)
pm_pipeline(highlight_ratio_extractor highlight_fields ratio_extractor PM_HALIDE_VARIANTS)
pm_pipeline(field_mipmapper highlight_fields field_mipmapper PM_HALIDE_VARIANTS)
pm_pipeline(connectivity_mipmapper highlight_fields connectivity_mipmapper PM_HALIDE_VARIANTS)
pm_pipeline(field_gauss_seidel highlight_fields field_gauss_seidel PM_HALIDE_VARIANTS)
pm_pipeline(field_upsampler highlight_fields field_upsampler PM_HALIDE_VARIANTS)

# Their entry points join the pipelines library, which is defined after this
# file is included.
cmake_language(DEFER CALL target_sources corvane_pipelines PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/entry_points_engine.cpp)
