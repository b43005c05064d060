// Builds Luau's VM, compiler and AST libraries into the folder named by
// ZAN_LUAU_OUT, with C++ exceptions for Luau errors, and writes a manifest
// (luau-libs.txt) that CMake reads: the include folder, the library folder and
// the library names in link order.
use std::{env, fs, path::PathBuf};

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=ZAN_LUAU_OUT");
    let out = PathBuf::from(env::var("ZAN_LUAU_OUT").expect("ZAN_LUAU_OUT must name the output folder"));
    let artifacts = luau0_src::Build::new()
        .out_dir(&out)
        .use_longjmp(false)
        .enable_codegen(false)
        .build();
    let mut manifest = String::new();
    manifest.push_str(&format!("{}\n", artifacts.include_dir().display()));
    manifest.push_str(&format!("{}\n", artifacts.lib_dir().display()));
    for lib in artifacts.libs() {
        manifest.push_str(&format!("{}\n", lib));
    }
    fs::write(out.join("luau-libs.txt"), manifest).expect("cannot write luau-libs.txt");
}
