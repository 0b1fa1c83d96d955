cmake_minimum_required(VERSION 3.25)
# Checks that every source file includes only the layers it may use, by the full path of both, that the
# layers below the windows include no Qt, X11, hidapi or udev header, and that the keyboard logic reaches
# the operating system only through the platform seams.

# Layers by folder, the longest matching folder wins; anything else under src/ is the windows layer.
set(layers core platform/linux platform/qt platform device/model device/vq47 device/vq31 device/pages device
           macro skin emulator rgb_server)
set(allowed_core core)
set(allowed_platform core platform)
set(allowed_platform/linux core platform platform/linux)
set(allowed_platform/qt core platform platform/qt)
set(allowed_device core platform device)
set(allowed_device/model core platform device device/model macro)
set(allowed_device/vq47 core platform device device/model device/vq47)
set(allowed_device/vq31 core platform device device/model device/vq31)
set(allowed_device/pages core platform device device/model macro skin device/pages)
set(allowed_macro core platform device macro)
set(allowed_skin core platform skin)
set(allowed_emulator core platform device device/model emulator)
set(allowed_rgb_server core platform device device/model rgb_server)
set(allowed_windows ${layers} windows app)
# Layers that must build without Qt; only the platform backends and the windows reach the desktop's libraries.
set(qt_free core platform platform/linux device device/model device/vq47 device/vq31 macro emulator rgb_server)
set(desktop_libraries platform/linux platform/qt windows)
# Layers that must build without POSIX and operating-system headers.
set(os_free core device device/model device/vq47 device/vq31 macro rgb_server)
# The few files that are where their layer meets the system or names every model, each with its reason.
set(exception_core/file_io.cpp os)          # durable writes need fsync and rename on the open folder
set(exception_core/folders.cpp os)          # whether the user may write a folder is the system's answer
set(exception_device/model/model_factories.cpp device/vq47 device/vq31) # the table of every model

function(layer_of path out)
    # The macro windows and the key recorder are windows over the macro store.
    if(path MATCHES "^macro/(window|recorder)/")
        set(${out} windows PARENT_SCOPE)
        return()
    endif()
    foreach(layer ${layers})
        if(path MATCHES "^${layer}/")
            set(${out} ${layer} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} windows PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/emulator/*.h ${ROOT}/emulator/*.cpp)
set(faults 0)
foreach(file ${files})
    string(REGEX REPLACE "^src/" "" inside ${file})
    layer_of(${inside} layer)
    set(exceptions ${exception_${inside}})
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
        set(fault FALSE)
        if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_0-9/]+)/[a-z_0-9]+\\.h\"")
            layer_of(${CMAKE_MATCH_1}/ target)
            if(CMAKE_MATCH_1 MATCHES "^app")
                set(target app)
            endif()
            if(NOT target IN_LIST allowed_${layer} AND NOT target IN_LIST exceptions)
                set(fault TRUE)
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<Q[A-Za-z]+" AND layer IN_LIST qt_free)
            set(fault TRUE)
        elseif(line MATCHES "#[ \t]*include[ \t]*<(X11/|hidapi|libudev)" AND NOT layer IN_LIST desktop_libraries)
            set(fault TRUE)
        elseif(line MATCHES "#[ \t]*include[ \t]*<(unistd|fcntl|poll|signal|dirent|pwd|termios|dlfcn|sys/|linux/)"
               AND layer IN_LIST os_free AND NOT os IN_LIST exceptions)
            set(fault TRUE)
        endif()
        if(fault)
            message("${file}: ${layer} may not include ${line}")
            math(EXPR faults "${faults} + 1")
        endif()
    endforeach()
endforeach()
if(faults GREATER 0)
    message(FATAL_ERROR "${faults} include(s) cross the layers")
endif()
message("layering: every include stays within its layer")
