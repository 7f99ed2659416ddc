# Product code lives in one folder per subsystem; every .cpp below them belongs to the product library.
# Globbing keeps the list in one place; CONFIGURE_DEPENDS picks up new files on the next build.
set(QK_PRODUCT_DIRS model plugin hardware dsp controls editor chart analyser resources)

# Sources of `target` whose floating-point results are the same bits in every build: no multiply and add is
# contracted into a fused multiply-add (which the AVX-512 kernels could otherwise use). They are compiled without
# the target's precompiled header, which is built with the target's own options only: GCC takes over the
# optimisation settings recorded in a precompiled header when it loads one, and those are what each function
# carries into link-time optimisation. With the header, a Release build (-flto) would contract these files after
# all, whatever their own command line says; without link-time optimisation the command line holds either way.
function(qk_exact_floating_point_sources target)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS -ffp-contract=off
        SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(qk_add_product_sources target)
    set(sources)
    foreach(dir IN LISTS QK_PRODUCT_DIRS)
        file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${dir}/*.cpp"
            "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND sources ${dir_sources})
    endforeach()
    target_sources(${target} PRIVATE ${sources})

    # The vectorised filters must give the same bits as plain per-stage arithmetic.
    file(GLOB dsp_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/dsp/*.cpp")
    qk_exact_floating_point_sources(${target} ${dsp_sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/modules")
endfunction()

# Nearly every product, test and benchmark file includes the framework's module headers, and parsing them is most
# of what compiling such a file costs (about two thirds at -O2, nearly all of it in a Debug build): each target
# parses them once, into a precompiled header, followed by the headers named after the target. The modules' own
# sources set their headers up with macros of their own, so they are compiled without it.
function(qk_precompile_framework_headers target)
    target_precompile_headers(${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_dsp/juce_dsp.h>
        <juce_gui_extra/juce_gui_extra.h>
        ${ARGN})
    qk_module_sources(module_sources)
    set_source_files_properties(${module_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The sources of the framework's modules and of ours: each is a unit of its own, set up by its module's macros.
function(qk_module_sources out)
    file(GLOB sources "${JUCE_MODULES_DIR}/*/*.cpp" "${PROJECT_SOURCE_DIR}/modules/*/*.cpp")
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Most of what compiling one of our files costs is the same for every file: loading the precompiled framework
# headers and emitting again each inline function of the framework that the file uses. A target's own files are
# therefore compiled several to a unit (CMake's unity build), which makes a clean build several times faster. The
# framework's and our modules' sources stay alone (each is already a unit of its own, set up by its own macros), as
# do files with options of their own (CMake leaves those out by itself). Names in a file's anonymous namespace are
# shared with the other files of its unit, so they must differ between files. GCC warns of a class that derives from
# one in an anonymous namespace when the file is included, as every file of a unit is (a test fixture, for one):
# within a unit that is what the code means, so the warning is off.
function(qk_compile_in_units target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    qk_module_sources(module_sources)
    set_source_files_properties(${module_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Options added to the sources of the named framework modules (all of them when none is named) wherever `target`'s
# folder compiles them, after the target's own: qk_framework_source_options(<target> [MODULES <name>...] OPTIONS <option>...)
function(qk_framework_source_options target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;OPTIONS")
    set(framework_sources)

    if(arg_MODULES)
        foreach(module IN LISTS arg_MODULES)
            file(GLOB module_sources "${JUCE_MODULES_DIR}/${module}/*.cpp")
            list(APPEND framework_sources ${module_sources})
        endforeach()
    else()
        file(GLOB framework_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    endif()

    set_property(SOURCE ${framework_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${arg_OPTIONS})
endfunction()
