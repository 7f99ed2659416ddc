# Product code lives in one folder per subsystem; every .cpp below them belongs to the product library.
# Globbing keeps the list in one place; CONFIGURE_DEPENDS picks up new files on the next build.
set(QK_PRODUCT_DIRS plugin hardware dsp controls editor chart analyser resources)

function(qk_add_product_sources target)
    set(sources)
    foreach(dir IN LISTS QK_PRODUCT_DIRS)
        file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${dir}/*.cpp"
            "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND sources ${dir_sources})
    endforeach()
    target_sources(${target} PRIVATE ${sources})

    # The vectorised filters must give the same bits as plain per-stage arithmetic: no fused multiply-adds.
    file(GLOB dsp_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/dsp/*.cpp")
    set_source_files_properties(${dsp_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/modules")
endfunction()
