# Installs the utility library (about_util, its file-system part about_util_fs
# and the kernel query layer about_util needs) as static libraries with their
# headers and a CMake package, so that another project can say
#     find_package(AboutUtil REQUIRED)
#     target_link_libraries(app PRIVATE about::util_fs)
# Headers land below include/about/ and keep the project's include form:
#     #include "util/fs/path.h"
include(CMakePackageConfigHelpers)

set(ABOUT_UTIL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/about)
set(ABOUT_UTIL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/AboutUtil)

set_target_properties(about_kernel PROPERTIES EXPORT_NAME kernel)
set_target_properties(about_util PROPERTIES EXPORT_NAME util)
set_target_properties(about_util_fs PROPERTIES EXPORT_NAME util_fs)
foreach(target about_kernel about_util about_util_fs)
    target_include_directories(${target} PUBLIC $<INSTALL_INTERFACE:${ABOUT_UTIL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC cxx_std_20)
endforeach()

install(TARGETS about_kernel about_util about_util_fs
        EXPORT AboutUtilTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT about_util)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/util/
        DESTINATION ${ABOUT_UTIL_INCLUDEDIR}/util COMPONENT about_util
        FILES_MATCHING PATTERN "*.h"
        PATTERN "detail" EXCLUDE) # internal to the library
install(FILES ${PROJECT_SOURCE_DIR}/src/kernel/kernel.h
        DESTINATION ${ABOUT_UTIL_INCLUDEDIR}/kernel COMPONENT about_util)
install(EXPORT AboutUtilTargets NAMESPACE about::
        DESTINATION ${ABOUT_UTIL_CMAKEDIR} COMPONENT about_util)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/AboutUtilConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/AboutUtilConfig.cmake
                              INSTALL_DESTINATION ${ABOUT_UTIL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/AboutUtilConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/AboutUtilConfig.cmake
              ${PROJECT_BINARY_DIR}/AboutUtilConfigVersion.cmake
        DESTINATION ${ABOUT_UTIL_CMAKEDIR} COMPONENT about_util)
